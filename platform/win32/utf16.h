// UTF-8 inside the program, UTF-16 at the Windows system calls.
#ifndef SIMA2MIF_PLATFORM_WIN32_UTF16_H_
#define SIMA2MIF_PLATFORM_WIN32_UTF16_H_

#include <string>
#include <string_view>

namespace sima2mif::win32 {

// UTF-8 to UTF-16. Returns false (and leaves *out empty) when `utf8` is not
// valid UTF-8; no character is replaced.
bool Widen(std::string_view utf8, std::wstring* out);

// The same for text known to be valid (literals, names the program built);
// invalid bytes become U+FFFD.
std::wstring Widen(std::string_view utf8);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view utf16);

}  // namespace sima2mif::win32

#endif  // SIMA2MIF_PLATFORM_WIN32_UTF16_H_
