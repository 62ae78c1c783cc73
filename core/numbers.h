// Strict conversions of text to numbers, shared by the readers: integers,
// decimal reals and store coordinates (thousandths). All of them take
// bytes and are independent of the system locale (the full stop is the
// decimal separator). And the other way, for the writers' loops: integers
// and store coordinates as digits written in place.
#ifndef SIMA2MIF_CORE_NUMBERS_H_
#define SIMA2MIF_CORE_NUMBERS_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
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

// "00" "01" ... "99": two digits at a time halve the divisions.
struct DigitPairs {
  char text[200];
  constexpr DigitPairs() : text() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
inline constexpr DigitPairs kDigitPairs;

// The number of decimal digits of v (1 for 0): the bit width gives the
// power of ten to within one, a comparison settles it.
inline int DigitCount(uint32_t v) {
  static constexpr uint32_t kPow10[] = {1,      10,      100,      1000,      10000,
                                        100000, 1000000, 10000000, 100000000, 1000000000};
  const uint32_t u = v | 1u;  // as many digits as v, and never 0
  int t = (std::bit_width(u) * 1233) >> 12;  // 1233 / 4096 ~ log10(2)
  return t + 1 - (u < kPow10[t] ? 1 : 0);
}

// Decimal digits of v, no sign or padding; at most 10 bytes. Written in
// place from the end, two at a time.
inline char* PutUInt(char* p, uint32_t v) {
  const char* pairs = kDigitPairs.text;
  char* end = p + DigitCount(v);
  char* t = end;
  while (v >= 100) {
    uint32_t r = 2 * (v % 100);
    v /= 100;
    t -= 2;
    t[0] = pairs[r];
    t[1] = pairs[r + 1];
  }
  if (v >= 10) {
    t[-2] = pairs[2 * v];
    t[-1] = pairs[2 * v + 1];
  } else {
    t[-1] = static_cast<char>('0' + v);
  }
  return end;
}

// The display form of a coordinate: v / 1000 with exactly three decimals,
// a minus sign when negative, no blanks ("-0.012", "0.000",
// "-2147483.648"). Writes at most kCoordTextMax bytes at `out` and returns
// the end.
constexpr size_t kCoordTextMax = 12;
inline char* FormatCoord(int32_t v, char* out) {
  uint32_t m = static_cast<uint32_t>(v);
  if (v < 0) {
    *out++ = '-';
    m = 0u - m;  // exact for INT32_MIN as well
  }
  out = PutUInt(out, m / 1000);
  uint32_t f = m % 1000;
  out[0] = '.';
  out[1] = static_cast<char>('0' + f / 100);
  out[2] = kDigitPairs.text[2 * (f % 100)];
  out[3] = kDigitPairs.text[2 * (f % 100) + 1];
  return out + 4;
}
inline std::string CoordText(int32_t v) {
  char buf[kCoordTextMax];
  return std::string(buf, FormatCoord(v, buf));
}

}  // namespace sima2mif

#endif  // SIMA2MIF_CORE_NUMBERS_H_
