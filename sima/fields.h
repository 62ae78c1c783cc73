// Field functions of the SIMA reader: splitting a line at commas and
// taking numbers from it (the conversions themselves are core/numbers.h).
// All of them take bytes, need no file and are independent of the system
// locale (the full stop is the decimal separator, as in every SIMA file).
#ifndef SIMA2MIF_SIMA_FIELDS_H_
#define SIMA2MIF_SIMA_FIELDS_H_

#include <cstdint>
#include <string_view>

#include "core/numbers.h"

namespace sima2mif {

// Takes the bytes before the first comma of *line as *field and removes
// them and the comma from *line; without a comma the whole line is the
// field and *line becomes empty.
inline void NextField(std::string_view* line, std::string_view* field) {
  // Fields are a few bytes long: a plain loop beats a call to memchr.
  const char* p = line->data();
  const size_t n = line->size();
  size_t comma = 0;
  while (comma < n && p[comma] != ',') ++comma;
  if (comma == n) {
    *field = *line;
    *line = std::string_view();
  } else {
    *field = std::string_view(p, comma);
    *line = std::string_view(p + comma + 1, n - comma - 1);
  }
}

// NextField followed by StrToInt or StrToCoord of the field, in one pass
// over the bytes for the usual fields. *field receives the field.
bool TakeInt(std::string_view* line, std::string_view* field, int32_t* value);
CoordField TakeCoord(std::string_view* line, std::string_view* field, int32_t* coord);

}  // namespace sima2mif

#endif  // SIMA2MIF_SIMA_FIELDS_H_
