#include "sima/fields.h"

#include <cstdint>
#include <string>

namespace sima2mif {

namespace {

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Ends a field that the fast path has converted: the field is the first
// `end` bytes of *line, and `end` is at a comma or at the end of the line.
inline void CutField(std::string_view* line, std::string_view* field, size_t end) {
  *field = line->substr(0, end);
  if (end == line->size()) {
    *line = std::string_view();
  } else {
    line->remove_prefix(end + 1);
  }
}

}  // namespace

bool TakeInt(std::string_view* line, std::string_view* field, int32_t* value) {
  const char* p = line->data();
  const size_t n = line->size();
  size_t i = 0;
  while (i < n && p[i] == ' ') ++i;
  // Up to nine decimal digits always fit in an int32.
  const size_t start = i;
  int32_t v = 0;
  for (; i < n && i - start < 9 && IsDigit(p[i]); ++i) v = v * 10 + (p[i] - '0');
  if (i > start && (i == n || p[i] == ',')) {
    CutField(line, field, i);
    *value = v;
    return true;
  }
  NextField(line, field);
  return StrToInt(*field, value);
}

CoordField TakeCoord(std::string_view* line, std::string_view* field, int32_t* coord) {
  const char* p = line->data();
  const size_t n = line->size();
  size_t i = 0;
  while (i < n && (p[i] == ' ' || p[i] == '\0')) ++i;
  CoordField result;
  if (DecimalCoord(p, n, &i, &result, coord)) {
    while (i < n && (p[i] == ' ' || p[i] == '\0')) ++i;
    if (i == n || p[i] == ',') {
      CutField(line, field, i);
      return result;
    }
  }
  NextField(line, field);
  return StrToCoord(*field, coord);
}

}  // namespace sima2mif
