// Files that accompany the executable: the settings file, the
// coordinate-system list and the template files. A portable folder keeps
// them beside the executable; an installed program finds the list file and
// the templates in <prefix>/share/sima2mif/ (the executable being
// <prefix>/bin/sima2mif) and keeps its settings in the user's config folder.
#ifndef SIMA2MIF_CORE_COMPANION_H_
#define SIMA2MIF_CORE_COMPANION_H_

#include <string>

#include "platform/env.h"

namespace sima2mif {

// The lookups below ask `env` what exists.

// `exe_path` with its extension replaced by `ext` (".ini", ".PRJ", ".Ft1"
// ...); a name without an extension gets `ext` appended:
// "/opt/sima2mif/sima2mif" -> "/opt/sima2mif/sima2mif.ini". Only a dot in
// the file name, not at its start, begins an extension. An empty `exe_path`
// gives an empty path, which no file opens. (The executable's own path is
// Env::ExecutablePath().)
std::string CompanionPath(const std::string& exe_path, const std::string& ext);

// The installed companion folder of `exe_path`: its directory + "../share/sima2mif/"
// ("/usr/bin/sima2mif" -> "/usr/bin/../share/sima2mif/"); empty for an empty path.
std::string ShareDir(const std::string& exe_path);

// The companion file with extension `ext` that the program reads: the one
// beside the executable (CompanionPath) when something of that name exists
// there, else the one of the same name in ShareDir when it exists there,
// else the path beside the executable (which then names no file, and a
// missing optional file stays missing).
std::string FindCompanion(Env* env, const std::string& exe_path, const std::string& ext);

// The settings file (".ini") of the program at `exe_path`:
// - beside the executable when a settings file exists there and can be
//   written (a portable folder keeps working as before);
// - else, for an installed program (ShareDir exists), or when the
//   executable's folder cannot be written, the user's own file
//   `<config_dir>/sima2mif/sima2mif.ini`, where `config_dir` is the user's
//   settings folder (UserConfigDir(): %APPDATA% on Windows, the XDG rule
//   on POSIX);
// - else beside the executable. An empty `config_dir` (the environment
//   names none) also gives the path beside the executable.
std::string SettingsPath(Env* env, const std::string& exe_path, const std::string& config_dir);

// Creates the directories leading to the file `path` (like mkdir -p of
// its directory; NewFolders::Create, each new one made durable). Returns
// false with *err set to the system's error code (platform/env.h) when one
// cannot be created; those made before stay.
bool CreateParentDirectories(Env* env, const std::string& path, int* err);

}  // namespace sima2mif

#endif  // SIMA2MIF_CORE_COMPANION_H_
