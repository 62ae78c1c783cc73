// Windows profile (INI) files as the settings file uses them: sections in
// square brackets, then name=value lines, all CP932 bytes. Reading and
// writing follow the Windows profile functions: section and key names
// match without regard to the case of ASCII letters, blanks (space, tab)
// around names, around "=" and around values are ignored, a value enclosed
// in one pair of matching quotes (" or ') is read without them, and the
// first matching section and the first matching key in it count.
//
// Writing a key changes the value of that one line and nothing else: every
// other line, comments, unknown sections and odd spacing included, keeps
// its bytes. A missing key goes after the last entry of its section, a
// missing section to the end of the text. New lines end in CR LF.
//
// No Qt here: these functions are also built into fuzzing harnesses.
#ifndef SIMA2MIF_UI_INI_FILE_H_
#define SIMA2MIF_UI_INI_FILE_H_

#include <string>
#include <string_view>

#include "platform/env.h"

namespace sima2mif {

// The value of `key` in `section` of the profile text `text`, or `def`
// when the section or the key is absent. A key present with an empty value
// gives an empty value.
std::string IniGet(std::string_view text, std::string_view section,
                   std::string_view key, std::string_view def);

// Sets `key` in `section` of `*text` to `value`. `value` must not contain
// CR or LF. A value with blanks at either end, or one enclosed in matching
// quotes, is written inside a pair of double quotes so that IniGet gives
// it back unchanged.
void IniSet(std::string* text, std::string_view section, std::string_view key,
            std::string_view value);

// Reads the whole file at `path` into *text through `env`. A file that
// does not exist gives empty text and true. Otherwise false with *err set
// to the system's code (of kind kIsDirectory for a folder).
bool IniReadFile(Env* env, const std::string& path, std::string* text, int* err);

// Replaces the file at `path` by `text`. Writes a temporary file in the
// same folder and renames it over the old one (keeping its permission
// bits); when the folder does not allow that but the file itself is
// writable, the file is rewritten in place. A file or a folder without any
// write permission bit counts as read-only, also for the superuser.
// Throws ConvError naming `path` and the system's reason on failure; the
// old file is then left as it was.
void IniWriteFile(Env* env, const std::string& path, const std::string& text);

}  // namespace sima2mif

#endif  // SIMA2MIF_UI_INI_FILE_H_
