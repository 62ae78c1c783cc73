/*
 * Builds the short texts that name a finding's place or subject: subjects are CP932, while
 * LineText gives UTF-8.
 */
#include "core/finding.h"

#include "core/cp932.h"

namespace sima2mif {

std::string LineText(int64_t line) { return "行 " + std::to_string(line); }

std::string ValueSubject(std::string_view cp932, uint64_t chars) {
  // Each character is one or two bytes.
  size_t bytes = 0;
  for (size_t n = 0; n < kSubjectChars && bytes < cp932.size(); ++n) {
    // A lead byte that ends the text counts as one, so `bytes` never passes the end.
    bytes += IsCp932LeadByte(static_cast<unsigned char>(cp932[bytes])) && bytes + 1 < cp932.size() ? 2 : 1;
  }
  // With `chars` above 40 the length is added even if `cp932` itself fits whole.
  if (bytes >= cp932.size() && chars <= kSubjectChars) return std::string(cp932);
  std::string s(cp932.substr(0, bytes));
  bool unused;
  s += Utf8ToCp932Substituting("…(全 " + std::to_string(chars) + " 文字)", &unused);
  return s;
}

std::string PointSubject(int32_t number, std::string_view name) {
  if (number == 0) return std::string(name);
  std::string s = std::to_string(number);
  if (!name.empty()) {
    s += ' ';
    s.append(name.data(), name.size());
  }
  return s;
}

}  // namespace sima2mif
