// Strict conversions of text to numbers, shared by the readers: integers,
// decimal reals and store coordinates (thousandths). All of them take
// bytes and are independent of the system locale (the full stop is the
// decimal separator).
#ifndef SIMA2MIF_CORE_NUMBERS_H_
#define SIMA2MIF_CORE_NUMBERS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sima2mif {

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

// The fast path of StrToCoord, for callers that scan a field in place:
// reads the usual decimal forms from p[*i, n) (an optional sign, up to 18
// digits with an optional full stop, at most 15 before it), sets *i after
// the last byte read and *result (and *coord on kOk) exactly as StrToCoord
// would for those bytes. Returns false for anything else (an exponent,
// more digits), leaving the field to StrToCoord. No digit at all gives 0,
// as an empty field does.
bool DecimalCoord(const char* p, size_t n, size_t* i, CoordField* result, int32_t* coord);

}  // namespace sima2mif

#endif  // SIMA2MIF_CORE_NUMBERS_H_
