/*
 * Converts between CP932 and UTF-8 through the platform's converters, and measures and cuts text
 * in either without splitting a character. The plain conversions report failure; the substituting
 * and lossy ones go on past what cannot be converted, gathering the pieces in one output string.
 * Utf8CharLength decides what counts as well-formed UTF-8 for the validity test and the
 * substitution.
 */
#include "core/cp932.h"

#include <cstdio>

#include "platform/env.h"

namespace sima2mif {

bool Cp932ToUtf8(std::string_view cp932, std::string* out) {
  out->clear();
  size_t consumed;
  return SystemCp932ToUtf8(cp932, out, &consumed);
}

bool Utf8ToCp932(std::string_view utf8, std::string* out) {
  out->clear();
  size_t consumed;
  return SystemUtf8ToCp932(utf8, out, &consumed);
}

// Needs a non-empty s, as it reads the first byte at once; 0 means no well-formed character starts
// here. ED A0 80, a surrogate, gives 0 because A0 lies above the narrowed limit 9F.
size_t Utf8CharLength(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;  // no overlong forms
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (s.size() < n || b(1) < lo || b(1) > hi) return 0;
  for (size_t i = 2; i < n; ++i) {
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  }
  return n;
}

size_t Utf8CharCount(std::string_view text) {
  size_t chars = 0;
  for (const char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return chars;
}

size_t Utf8CutLength(std::string_view s, size_t limit) {
  if (limit >= s.size()) return s.size();
  // Steps back from a continuation byte to its lead: two three-byte characters with limit 4 give
  // 3.
  size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    size_t n = Utf8CharLength(text);
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

std::string Utf8ToCp932Substituting(std::string_view utf8, bool* substituted) {
  *substituted = false;
  bool ascii = true;
  for (char c : utf8) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return std::string(utf8);
  std::string out;
  size_t consumed;
  if (IsValidUtf8(utf8) && SystemUtf8ToCp932(utf8, &out, &consumed)) return out;
  // The failed attempt on the whole text may have left part of its output.
  out.clear();
  while (!utf8.empty()) {
    size_t n = Utf8CharLength(utf8);
    if (n == 0) {
      // A malformed byte costs one mark by itself, while a well-formed character that CP932 lacks
      // costs one mark for all its bytes.
      n = 1;  // one byte that starts no character
    } else if (n == 1) {
      out += utf8[0];
      utf8.remove_prefix(1);
      continue;
    } else if (SystemUtf8ToCp932(utf8.substr(0, n), &out, &consumed)) {
      utf8.remove_prefix(n);
      continue;
    }
    out += "\x81\xAC";  // 〓
    *substituted = true;
    utf8.remove_prefix(n);
  }
  return out;
}

std::string Cp932ToUtf8Lossy(std::string_view cp932) {
  std::string out;
  while (!cp932.empty()) {
    size_t consumed;
    if (SystemCp932ToUtf8(cp932, &out, &consumed)) break;
    // What was converted before the bad byte is already in out; that byte is then written as hex
    // and dropped, so every round shortens the text.
    cp932.remove_prefix(consumed);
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
    // Walked from the start, since a trail byte can have the value of a lead byte or of ASCII.
    // Three double-byte characters with limit 5 give 4.
    size_t width = IsCp932LeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1;
    if (i + width > limit) break;
    i += width;
  }
  return i;
}

}  // namespace sima2mif
