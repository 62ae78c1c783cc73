/*
 * Builds the short texts by which findings name a line or a point.
 */
#include "core/finding.h"

namespace sima2mif {

std::string LineText(int64_t line) { return "行 " + std::to_string(line); }

std::string PointSubject(int32_t number, std::string_view name) {
  if (number == 0) return std::string(name);
  std::string s = std::to_string(number);
  // Without a name no space trails the number.
  if (!name.empty()) {
    s += ' ';
    s.append(name.data(), name.size());
  }
  return s;
}

}  // namespace sima2mif
