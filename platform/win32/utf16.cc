/*
 * Converts between UTF-8 and UTF-16 through the system, in two passes: a first call without a
 * buffer returns the length, a second fills a string of that size. Both Widen overloads share
 * ToWide and differ in its flags and in whether they report failure.
 */
#include "platform/win32/utf16.h"

#include <windows.h>

#include <climits>

namespace sima2mif::win32 {

namespace {

std::wstring ToWide(std::string_view utf8, DWORD flags, bool* ok) {
  *ok = true;
  std::wstring out;
  // The system call fails on a length of zero, so empty text returns here with *ok still true.
  if (utf8.empty()) return out;
  if (utf8.size() > INT_MAX) {
    *ok = false;
    return out;
  }
  int in_len = static_cast<int>(utf8.size());
  int n = ::MultiByteToWideChar(CP_UTF8, flags, utf8.data(), in_len, nullptr, 0);
  if (n <= 0) {
    *ok = false;
    return out;
  }
  out.resize(static_cast<size_t>(n));
  ::MultiByteToWideChar(CP_UTF8, flags, utf8.data(), in_len, out.data(), n);
  return out;
}

}  // namespace

bool Widen(std::string_view utf8, std::wstring* out) {
  bool ok;
  *out = ToWide(utf8, MB_ERR_INVALID_CHARS, &ok);
  if (!ok) out->clear();
  return ok;
}

std::wstring Widen(std::string_view utf8) {
  bool ok;
  return ToWide(utf8, 0, &ok);
}

std::string Narrow(std::wstring_view utf16) {
  std::string out;
  // A length that does not fit the call's int gives an empty string, as a failed conversion does.
  if (utf16.empty() || utf16.size() > INT_MAX) return out;
  int in_len = static_cast<int>(utf16.size());
  int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), in_len, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), in_len, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace sima2mif::win32
