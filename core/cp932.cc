/*
 * Wraps the system's converter: the strict conversions report bad input as failure, while the
 * lossy one escapes the bad byte and resumes after it.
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

std::string Cp932ToUtf8Lossy(std::string_view cp932) {
  std::string out;
  while (!cp932.empty()) {
    size_t consumed;
    // Each round appends to `out`; on failure `consumed` is the offset of the byte to escape.
    if (SystemCp932ToUtf8(cp932, &out, &consumed)) break;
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
    size_t width = IsCp932LeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1;
    // With limit 3, the bytes 82 A0 82 A0 give 2: the second pair would end at 4.
    if (i + width > limit) break;
    i += width;
  }
  return i;
}

}  // namespace sima2mif
