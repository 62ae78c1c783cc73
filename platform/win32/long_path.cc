#include "platform/win32/long_path.h"

#include <vector>

namespace sima2mif::win32 {
namespace {

bool IsSep(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool HasDrive(std::wstring_view p) { return p.size() >= 2 && IsLetter(p[0]) && p[1] == L':'; }

bool IsDriveAbsolute(std::wstring_view p) { return HasDrive(p) && p.size() >= 3 && IsSep(p[2]); }

// "\\?\..." and "\\.\...": the system takes them as they are.
bool IsDevicePath(std::wstring_view p) {
  return p.size() >= 4 && p[0] == L'\\' && p[1] == L'\\' && (p[2] == L'?' || p[2] == L'.') &&
         p[3] == L'\\';
}

bool IsUnc(std::wstring_view p) { return p.size() >= 2 && IsSep(p[0]) && IsSep(p[1]); }

// The length of the root of `p`: "C:\" or "C:", "\\server\share" (without
// the separator after it), "\" alone; 0 for a relative path.
size_t RootLength(std::wstring_view p) {
  if (HasDrive(p)) return IsDriveAbsolute(p) ? 3 : 2;
  if (IsUnc(p)) {
    size_t i = 2;
    while (i < p.size() && !IsSep(p[i])) ++i;  // the server
    if (i < p.size()) ++i;
    while (i < p.size() && !IsSep(p[i])) ++i;  // the share
    return i;
  }
  return !p.empty() && IsSep(p[0]) ? 1 : 0;
}

// `joined` made one full path by the rules of FullPath; it starts with a
// drive and a separator or with two separators.
std::wstring Normalize(std::wstring_view joined) {
  const size_t root_length = RootLength(joined);
  std::wstring out;
  if (HasDrive(joined)) {
    out = std::wstring(joined.substr(0, 2)) + L"\\";
  } else {
    out.assign(joined.substr(0, root_length));
    for (wchar_t& c : out) {
      if (c == L'/') c = L'\\';
    }
  }
  std::wstring_view rest = joined.substr(root_length);
  bool trailing_sep = !rest.empty() && IsSep(rest.back());
  std::vector<std::wstring> names;
  size_t i = 0;
  while (i < rest.size()) {
    size_t end = i;
    while (end < rest.size() && !IsSep(rest[end])) ++end;
    std::wstring_view name = rest.substr(i, end - i);
    i = end + 1;
    if (name.empty() || name == L".") continue;
    if (name == L"..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.emplace_back(name);
  }
  // A name that ends in a period loses one ("a." is "a", "b.." is "b.");
  // a name of periods only ("...") stays.
  for (std::wstring& name : names) {
    if (name.back() == L'.' && name.find_first_not_of(L'.') != std::wstring::npos) {
      name.pop_back();
    }
  }
  // The last name loses every trailing period and space, unless a
  // separator follows it.
  if (!trailing_sep && !names.empty()) {
    std::wstring& last = names.back();
    while (!last.empty() && (last.back() == L'.' || last.back() == L' ')) last.pop_back();
    if (last.empty()) {
      names.pop_back();
      trailing_sep = true;
    }
  }
  for (const std::wstring& name : names) {
    if (out.back() != L'\\') out += L'\\';
    out += name;
  }
  if (trailing_sep && out.back() != L'\\') out += L'\\';
  return out;
}

}  // namespace

bool IsDriveRelative(std::wstring_view path) {
  return HasDrive(path) && !IsDriveAbsolute(path);
}

std::wstring FullPath(std::wstring_view path, std::wstring_view cwd) {
  if (IsDevicePath(path)) return std::wstring(path);
  std::wstring joined;
  if (IsDriveAbsolute(path) || IsUnc(path)) {
    joined = path;
  } else if (HasDrive(path)) {
    // "C:name": below the drive's current directory, or its root.
    if (HasDrive(cwd) && Upper(cwd[0]) == Upper(path[0])) {
      joined = std::wstring(cwd) + L"\\" + std::wstring(path.substr(2));
    } else {
      joined = std::wstring(path.substr(0, 2)) + L"\\" + std::wstring(path.substr(2));
    }
  } else if (!path.empty() && IsSep(path[0])) {
    size_t root = RootLength(cwd);
    if (HasDrive(cwd)) root = 2;  // "C:" and then the path's own separator
    joined = std::wstring(cwd.substr(0, root)) + std::wstring(path);
  } else {
    joined = std::wstring(cwd) + L"\\" + std::wstring(path);
  }
  // A current directory that is no full path leaves nothing to build on.
  if (!IsDriveAbsolute(joined) && !IsUnc(joined)) return joined;
  return Normalize(joined);
}

std::wstring SystemPath(std::wstring_view path, std::wstring_view cwd) {
  if (path.empty() || IsDevicePath(path)) return std::wstring(path);
  std::wstring full = FullPath(path, cwd);
  if ((full.size() < kLongPathFrom && path.size() < kLongPathFrom) ||
      (!IsDriveAbsolute(full) && !IsUnc(full))) {
    return std::wstring(path);
  }
  if (IsUnc(full)) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace sima2mif::win32
