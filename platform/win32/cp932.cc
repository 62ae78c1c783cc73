// CP932 <-> UTF-8 on Windows, through code page 932 of the system.
//
// Windows' code page 932 and glibc's CP932 (the Linux build) agree on every
// double-byte character but differ at the edges. This file makes the
// Windows build behave like the Linux one, so that a file, a name or a
// setting converts the same on both:
//  - bytes 0x80, 0xA0, 0xFD, 0xFE and 0xFF standing alone: Windows decodes
//    them (to U+0080 and U+F8F0..U+F8F3), glibc refuses them. Both builds
//    refuse them (error messages show them as \xNN).
//  - U+00A2, U+00A3, U+00A5, U+00AC, U+2014, U+2016, U+203E, U+2212 and
//    U+301C: glibc encodes them (to the bytes of ¢ £ \ ¬ ― ∥ ~ － ～), Windows
//    refuses them without a best-fit mapping. Both builds encode them as
//    glibc does: text typed on Linux (where input methods give U+301C and
//    U+2212) reaches a table as the same bytes as text typed on Windows.
//  - U+0080 and U+F8F0..U+F8F3: Windows encodes them, glibc refuses them.
//    Both builds refuse them.
// Decoding a CP932 file's characters gives the same code points on both, so
// the tables (which copy the SIMA file's bytes) are byte-identical anyway.
#include "core/cp932.h"

#include <windows.h>

#include <climits>
#include <cstdio>

#include "platform/win32/utf16.h"

namespace sima2mif {

namespace {

constexpr UINT kCodePage = 932;

// Bytes that Windows decodes as single characters and glibc refuses.
bool IsRefusedSingleByte(unsigned char c) {
  return c == 0x80 || c == 0xA0 || c >= 0xFD;
}

// The length of the character that starts at s[i], or 0 when the bytes
// there do not form a character (as glibc decides).
size_t CharLength(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (IsCp932LeadByte(c)) {
    if (i + 1 >= s.size()) return 0;
    wchar_t w;
    // The system knows which double-byte codes are assigned.
    return ::MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, s.data() + i, 2, &w, 1) == 1
               ? 2
               : 0;
  }
  return IsRefusedSingleByte(c) ? 0 : 1;
}

// The bytes of the valid prefix of `cp932` as UTF-8; *valid tells how long
// that prefix is.
std::string DecodeValidPrefix(std::string_view cp932, size_t* valid) {
  size_t i = 0;
  while (i < cp932.size()) {
    size_t n = CharLength(cp932, i);
    if (n == 0) break;
    i += n;
  }
  *valid = i;
  std::wstring wide;
  if (i > 0 && i <= INT_MAX) {
    int len = static_cast<int>(i);
    int n = ::MultiByteToWideChar(kCodePage, 0, cp932.data(), len, nullptr, 0);
    wide.resize(static_cast<size_t>(n));
    ::MultiByteToWideChar(kCodePage, 0, cp932.data(), len, wide.data(), n);
  }
  return win32::Narrow(wide);
}

// The CP932 bytes of the characters that glibc encodes and Windows does
// not; 0 for every other character.
unsigned ExtraEncoding(wchar_t c) {
  switch (c) {
    case 0x00A2: return 0x8191;  // ¢
    case 0x00A3: return 0x8192;  // £
    case 0x00A5: return 0x5C;    // ¥ -> backslash
    case 0x00AC: return 0x81CA;  // ¬
    case 0x2014: return 0x815C;  // em dash -> horizontal bar
    case 0x2016: return 0x8161;  // ‖ -> ∥
    case 0x203E: return 0x7E;    // overline -> tilde
    case 0x2212: return 0x817C;  // minus sign -> fullwidth hyphen-minus
    case 0x301C: return 0x8160;  // wave dash -> fullwidth tilde
    default: return 0;
  }
}

bool IsRefusedCodePoint(wchar_t c) { return c == 0x0080 || (c >= 0xF8F0 && c <= 0xF8F3); }

}  // namespace

bool Cp932ToUtf8(std::string_view cp932, std::string* out) {
  size_t valid;
  *out = DecodeValidPrefix(cp932, &valid);
  return valid == cp932.size();
}

bool Utf8ToCp932(std::string_view utf8, std::string* out) {
  out->clear();
  std::wstring wide;
  if (!win32::Widen(utf8, &wide)) return false;
  // Runs of characters the system encodes, then the extra ones by hand.
  size_t start = 0;
  auto flush = [&](size_t end) {
    if (end == start) return true;
    if (end - start > INT_MAX / 2) return false;
    int len = static_cast<int>(end - start);
    BOOL lost = FALSE;
    int n = ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide.data() + start, len,
                                  nullptr, 0, nullptr, &lost);
    if (n <= 0 || lost) return false;
    size_t at = out->size();
    out->resize(at + static_cast<size_t>(n));
    ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide.data() + start, len,
                          out->data() + at, n, nullptr, &lost);
    return !lost;
  };
  for (size_t i = 0; i < wide.size(); ++i) {
    wchar_t c = wide[i];
    if (IsRefusedCodePoint(c)) return false;
    unsigned extra = ExtraEncoding(c);
    if (extra == 0) continue;
    if (!flush(i)) return false;
    if (extra > 0xFF) out->push_back(static_cast<char>(extra >> 8));
    out->push_back(static_cast<char>(extra & 0xFF));
    start = i + 1;
  }
  return flush(wide.size());
}

std::string Cp932ToUtf8Lossy(std::string_view cp932) {
  std::string out;
  while (!cp932.empty()) {
    size_t valid;
    out += DecodeValidPrefix(cp932, &valid);
    cp932.remove_prefix(valid);
    if (cp932.empty()) break;
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(cp932[0]));
    out += hex;
    cp932.remove_prefix(1);
  }
  return out;
}

size_t Cp932CutLength(std::string_view s, size_t limit) {
  if (s.size() <= limit) return s.size();
  size_t i = 0;
  while (i < limit) {
    size_t width = IsCp932LeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1;
    if (i + width > limit) break;
    i += width;
  }
  return i;
}

}  // namespace sima2mif
