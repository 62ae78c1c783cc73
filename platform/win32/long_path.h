// The path given to the Windows wide file APIs for a path of the program.
//
// Without the "\\?\" prefix the file APIs refuse a path of MAX_PATH (260)
// UTF-16 units or more (a folder from 248 on: CreateDirectoryW keeps room
// for an 8.3 name). With the prefix a path may have about 32767 units, but
// it is taken literally: no relative parts, no "." or "..", no "/" for
// "\". So a long path is first made full, as the system would make it, and
// then prefixed.
//
// Pure functions of their arguments (no system call), built on every
// system so that their tests run on Linux as well as under Wine; only the
// Windows implementation of the platform layer uses them. Strings are
// UTF-16 on Windows; the tests use characters of the BMP only, so that a
// unit is a unit on both systems.
#ifndef SIMA2MIF_PLATFORM_WIN32_LONG_PATH_H_
#define SIMA2MIF_PLATFORM_WIN32_LONG_PATH_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace sima2mif::win32 {

// A full path of this many units or more gets the "\\?\" form.
// (MAX_PATH 260 less the 12 that CreateDirectoryW keeps for an 8.3 name.)
inline constexpr std::size_t kLongPathFrom = 248;

// The full path of `path` as GetFullPathNameW makes it, where `cwd` is the
// current directory ("C:\work" or "\\server\share\work"; for a path on
// another drive without a separator after its colon, "D:rel", the caller
// passes that drive's current directory, else its root is taken):
//  - "C:\a", "\\server\share\a": full already; "\a": on the root of `cwd`;
//    "C:a": below `cwd` when `cwd` is on C:, else below "C:\"; any other
//    path below `cwd`;
//  - "/" becomes "\", runs of separators become one, "." goes, ".." takes
//    away the folder before it (never the drive's root or the share);
//  - a name that ends in a period loses one ("a.\b" is "a\b", "b..\c" is
//    "b.\c"; "..." stays); a last name loses all its trailing periods and
//    spaces, unless a separator follows it;
//  - a separator at the end stays.
// Device paths ("\\?\...", "\\.\...") are returned as they are.
std::wstring FullPath(std::wstring_view path, std::wstring_view cwd);

// The form of `path` given to the wide file APIs: the path itself while it
// and its full path are shorter than kLongPathFrom (what the system would
// do with it stays as it was), else the full path with the "\\?\" prefix
// ("\\?\C:\...", and "\\?\UNC\server\share\..." for "\\server\share\...").
// Device paths ("\\?\...", "\\.\...") and the empty path pass unchanged.
std::wstring SystemPath(std::wstring_view path, std::wstring_view cwd);

// True for "X:" followed by no separator: a path relative to the current
// directory of drive X, which the caller passes to FullPath as `cwd`.
bool IsDriveRelative(std::wstring_view path);

}  // namespace sima2mif::win32

#endif  // SIMA2MIF_PLATFORM_WIN32_LONG_PATH_H_
