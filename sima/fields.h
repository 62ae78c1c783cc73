// Field functions of the SIMA reader: splitting a line at commas and the
// strict number conversions. All of them take bytes, need no file and are
// independent of the system locale (the full stop is the decimal
// separator, as in every SIMA file).
#ifndef SIMA2MIF_SIMA_FIELDS_H_
#define SIMA2MIF_SIMA_FIELDS_H_

#include <cstdint>
#include <string_view>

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

// Removes leading and trailing blanks (0x20) and NUL bytes; not tabs.
std::string_view TrimBlanks(std::string_view text);

// How a strict integer conversion ended.
enum class IntParse { kOk, kMalformed, kOutOfRange };

// Strict integer: optional leading blanks, then an optional sign and
// decimal digits, or (unsigned) "$", "x", "X", "0x", "0X" and hex digits.
// Nothing may follow. kOutOfRange for well-formed text whose value lies
// outside the int32 range ("$80000000" included); *value is set only on kOk.
IntParse ParseInt(std::string_view text, int32_t* value);

// ParseInt(...) == IntParse::kOk.
inline bool StrToInt(std::string_view text, int32_t* value) {
  return ParseInt(text, value) == IntParse::kOk;
}

// TrimBlanks, then empty gives 0; otherwise an optional sign, digits with
// an optional full stop and fraction (at least one digit in all), an
// optional exponent. False when malformed or beyond the range of a double.
bool StrToReal(std::string_view text, double* value);

// The double times 1000, the product taken exactly, rounded to the nearest
// integer with ties to even. False when that does not fit in an int32.
bool CoordToInt(double value, int32_t* out);

// A real field as a store coordinate: StrToReal, then CoordToInt, with the
// same results. Plain decimals take a short way: with at most three
// fraction digits (which give exactly their value in thousandths) without
// a double, with more through one correctly rounded division.
enum class CoordField { kOk, kMalformed, kOutOfRange };
CoordField StrToCoord(std::string_view text, int32_t* coord);

// NextField followed by StrToInt or StrToCoord of the field, in one pass
// over the bytes for the usual fields. *field receives the field.
bool TakeInt(std::string_view* line, std::string_view* field, int32_t* value);
CoordField TakeCoord(std::string_view* line, std::string_view* field, int32_t* coord);

}  // namespace sima2mif

#endif  // SIMA2MIF_SIMA_FIELDS_H_
