/*
 * Turns a CP932 name into its comparison key. Pure ASCII bytes are taken as they are; other names
 * go through UTF-8, where each full-width form is a three-byte pattern that can be folded in
 * place. Both ways end in the same trimming.
 */
#include "core/point_names.h"

#include "core/cp932.h"

namespace sima2mif {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string PointNameKey(std::string_view cp932) {
  std::string key;
  bool ascii = true;
  for (char c : cp932) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    key.assign(cp932);
  } else {
    const std::string utf8 = Cp932ToUtf8Lossy(cp932);
    key.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
      const auto b = [&](size_t k) { return static_cast<unsigned char>(utf8[k]); };
      // U+FF01..U+FF5E (EF BC 81..EF BD 9E) are ASCII 0x21..0x7E in full
      // width; U+3000 (E3 80 80) is the full-width blank.
      if (i + 2 < utf8.size() && b(i) == 0xEF && (b(i + 1) == 0xBC || b(i + 1) == 0xBD)) {
        // Fullwidth "１" is EF BC 91: 0 * 0x40 + 0x11 gives 0x11, and adding 0x20 gives 0x31, "1".
        // Codes past 0x5E, such as half-width katakana, fall through and are copied unchanged.
        const unsigned code = (b(i + 1) - 0xBCu) * 0x40u + (b(i + 2) - 0x80u);  // from U+FF00
        if (code >= 0x01 && code <= 0x5E) {
          key += static_cast<char>(code + 0x20);
          i += 2;
          continue;
        }
      }
      if (i + 2 < utf8.size() && b(i) == 0xE3 && b(i + 1) == 0x80 && b(i + 2) == 0x80) {
        key += ' ';
        i += 2;
        continue;
      }
      key += utf8[i];
    }
  }
  size_t begin = 0, end = key.size();
  while (begin < end && IsBlank(key[begin])) ++begin;
  while (end > begin && IsBlank(key[end - 1])) --end;
  return key.substr(begin, end - begin);
}

}  // namespace sima2mif
