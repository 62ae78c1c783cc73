// CP932 (Windows-31J) <-> UTF-8, through the system's converter.
#ifndef SIMA2MIF_CORE_CP932_H_
#define SIMA2MIF_CORE_CP932_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace sima2mif {

// Converts CP932 bytes to UTF-8. Returns false (and leaves *out holding
// what was converted so far) when the bytes are not valid CP932.
bool Cp932ToUtf8(std::string_view cp932, std::string* out);

// Converts UTF-8 to CP932. Returns false when the text is not valid UTF-8
// or holds a character that CP932 cannot represent.
bool Utf8ToCp932(std::string_view utf8, std::string* out);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// The length (1 to 4) of the well-formed UTF-8 character at the front of
// `s` (not empty), or 0 when it is none.
size_t Utf8CharLength(std::string_view s);

// The characters of UTF-8 `text`: its bytes that continue no character
// (any byte but 0x80..0xBF counts once, so that bytes that are not UTF-8
// count too).
size_t Utf8CharCount(std::string_view text);

// The largest n <= limit such that the first n bytes of UTF-8 `s` end on
// a character boundary (no continuation byte follows them).
size_t Utf8CutLength(std::string_view s, size_t limit);

// UTF-8 to CP932 for names read from a UTF-8 file: every character that
// CP932 cannot hold, and every byte sequence that is not UTF-8, becomes
// 〓 (0x81 0xAC); *substituted tells whether that happened.
std::string Utf8ToCp932Substituting(std::string_view utf8, bool* substituted);

// CP932 bytes to UTF-8 for display: every byte that does not start a valid
// character is shown as \xNN. Never fails.
std::string Cp932ToUtf8Lossy(std::string_view cp932);

// True for a byte that starts a double-byte CP932 character.
inline bool IsCp932LeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// True for a byte that can follow a lead byte as its second byte.
inline bool IsCp932TrailByte(unsigned char c) {
  return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// The largest n <= limit such that the first n bytes of `s` end on a
// character boundary (a lead byte at s[limit-1] is not split from its trail
// byte). Scans from the start, since a trail byte can look like a lead byte.
size_t Cp932CutLength(std::string_view s, size_t limit);

}  // namespace sima2mif

#endif  // SIMA2MIF_CORE_CP932_H_
