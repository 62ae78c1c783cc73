#include "core/numbers.h"

#include <locale.h>
#include <stdlib.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <string>

namespace sima2mif {

std::string_view TrimBlanks(std::string_view text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\0')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\0')) --e;
  return text.substr(b, e - b);
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

IntParse ParseInt(std::string_view text, int32_t* value) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  if (i == n) return IntParse::kMalformed;

  // Hexadecimal, never signed: "$1F", "x1F", "X1F", "0x1F", "0X1F".
  size_t hex_start = 0;
  if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
    hex_start = i + 1;
  } else if (text[i] == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex_start = i + 2;
  }
  // The whole text is checked before the range, so that "99999999999x" is
  // malformed and "99999999999" out of range.
  bool too_big = false;
  if (hex_start != 0) {
    if (hex_start == n) return IntParse::kMalformed;
    uint64_t v = 0;
    for (size_t k = hex_start; k < n; ++k) {
      int d = HexDigit(text[k]);
      if (d < 0) return IntParse::kMalformed;
      if (!too_big) v = v * 16 + static_cast<uint64_t>(d);
      if (v > 0x7FFFFFFFu) too_big = true;
    }
    if (too_big) return IntParse::kOutOfRange;
    *value = static_cast<int32_t>(v);
    return IntParse::kOk;
  }

  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  if (i == n) return IntParse::kMalformed;
  uint64_t v = 0;
  const uint64_t limit = negative ? 2147483648u : 2147483647u;
  for (; i < n; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return IntParse::kMalformed;
    if (!too_big) v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > limit) too_big = true;
  }
  if (too_big) return IntParse::kOutOfRange;
  *value = negative ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
  return IntParse::kOk;
}

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Correctly rounded conversion of validated decimal text, independent of the
// process locale.
double SlowDecimal(std::string_view text, bool* overflow) {
#ifdef _WIN32
  static _locale_t c_locale = _create_locale(LC_ALL, "C");
  auto strtod_l = _strtod_l;
#else
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
#endif
  std::string s(text);
  errno = 0;
  double d = strtod_l(s.c_str(), nullptr, c_locale);
  *overflow = errno == ERANGE && std::isinf(d);
  return d;
}

}  // namespace

bool StrToReal(std::string_view text, double* value) {
  text = TrimBlanks(text);
  if (text.empty()) {
    *value = 0;
    return true;
  }
  size_t i = 0;
  const size_t n = text.size();
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  const size_t digits_start = i;
  uint64_t mantissa = 0;
  int significant = 0;  // digits taken into mantissa (leading zeros skipped)
  int scale = 0;        // decimal exponent adjustment of mantissa
  bool lost = false;    // more than 19 significant digits
  int digits = 0;
  auto take = [&](char c, bool fraction) {
    ++digits;
    if (mantissa == 0 && c == '0') {
      if (fraction) --scale;
      return;
    }
    if (significant < 19) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
      ++significant;
      if (fraction) --scale;
    } else {
      lost = true;
      if (!fraction) ++scale;
    }
  };
  while (i < n && text[i] >= '0' && text[i] <= '9') take(text[i++], false);
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && text[i] >= '0' && text[i] <= '9') take(text[i++], true);
  }
  if (digits == 0) return false;
  int exp10 = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      exp_negative = text[i] == '-';
      ++i;
    }
    if (i == n) return false;
    for (; i < n; ++i) {
      char c = text[i];
      if (c < '0' || c > '9') return false;
      if (exp10 < 100000) exp10 = exp10 * 10 + (c - '0');
    }
    if (exp_negative) exp10 = -exp10;
  }
  if (i != n) return false;

  // Fast path: the mantissa and the power of ten are exact doubles, so one
  // IEEE multiplication or division rounds correctly.
  int e = scale + exp10;
  if (!lost && mantissa < (uint64_t{1} << 53) && e >= -22 && e <= 22) {
    double d = static_cast<double>(mantissa);
    d = e >= 0 ? d * kPow10[e] : d / kPow10[-e];
    *value = negative ? -d : d;
    return true;
  }
  if (mantissa == 0) {
    *value = negative ? -0.0 : 0.0;
    return true;
  }
  bool overflow;
  double d = SlowDecimal(text.substr(digits_start - (negative ? 1 : 0)), &overflow);
  if (overflow) return false;
  *value = d;
  return true;
}

bool CoordToInt(double value, int32_t* out) {
  if (!std::isfinite(value)) return false;
  // Every value whose thousandths fit in an int32 lies below 2^22.
  if (std::fabs(value) >= 4194304.0) return false;
  // value = m * 2^-shift exactly; m has at most 53 bits, so m * 1000 has at
  // most 63 and the product is exact in a uint64.
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t m = bits & ((uint64_t{1} << 52) - 1);
  if (biased == 0) {
    biased = 1;  // subnormal: no implicit bit
  } else {
    m |= uint64_t{1} << 52;
  }
  const int shift = 1075 - biased;  // at least 31, since value < 2^22
  const uint64_t p = m * 1000;
  int64_t q = 0;  // p * 2^-shift < 1/2 when shift >= 64
  if (shift < 64) {
    q = static_cast<int64_t>(p >> shift);
    const uint64_t rest = p & ((uint64_t{1} << shift) - 1);
    const uint64_t half = uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;  // ties to even
  }
  if (negative) q = -q;
  if (q < INT32_MIN || q > INT32_MAX) return false;
  *out = static_cast<int32_t>(q);
  return true;
}

// The usual decimal forms, read from p[*i, n): an optional sign and up to
// 18 digits with an optional full stop among them, at most 15 before it.
// Gives exactly what StrToReal followed by CoordToInt gives; returns false
// and leaves the field to them for anything else (an exponent, more
// digits). *i ends after the last byte read, which the caller checks.
//
// Up to three fraction digits the decimal is m/1000 for an integer m below
// 10^18. StrToReal gives the double nearest to it, whose exact product with
// 1000 lies within |m| * 2^-53 of m, so CoordToInt gives m whenever
// |m| < 2^52 and fails for every larger m. With more fraction digits the
// double itself decides (0.0125 is held slightly above and gives 13): it is
// formed as StrToReal forms it, one correctly rounded division.
bool DecimalCoord(const char* p, size_t n, size_t* i, CoordField* result, int32_t* coord) {
  size_t k = *i;
  bool negative = false, sign = false, point = false;
  if (k < n && (p[k] == '+' || p[k] == '-')) {
    negative = p[k] == '-';
    sign = true;
    ++k;
  }
  int64_t v = 0;
  int digits = 0, fraction = 0;
  for (; k < n && p[k] >= '0' && p[k] <= '9'; ++k) {
    if (++digits > 15) return false;
    v = v * 10 + (p[k] - '0');
  }
  if (k < n && p[k] == '.') {
    point = true;
    for (++k; k < n && p[k] >= '0' && p[k] <= '9'; ++k) {
      if (++digits > 18) return false;
      ++fraction;
      v = v * 10 + (p[k] - '0');
    }
  }
  *i = k;
  if (digits == 0) {
    if (sign || point) return false;  // "-" or ".": malformed
    *coord = 0;  // an empty field is 0
    *result = CoordField::kOk;
    return true;
  }
  if (fraction <= 3) {
    for (; fraction < 3; ++fraction) v *= 10;
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) {
      *result = CoordField::kOutOfRange;
    } else {
      *coord = static_cast<int32_t>(v);
      *result = CoordField::kOk;
    }
    return true;
  }
  if (v >= (int64_t{1} << 53)) return false;
  double d = static_cast<double>(v) / kPow10[fraction];
  *result = CoordToInt(negative ? -d : d, coord) ? CoordField::kOk : CoordField::kOutOfRange;
  return true;
}

CoordField StrToCoord(std::string_view text, int32_t* coord) {
  text = TrimBlanks(text);
  size_t i = 0;
  CoordField result;
  if (DecimalCoord(text.data(), text.size(), &i, &result, coord) && i == text.size()) {
    return result;
  }
  double d;
  if (!StrToReal(text, &d)) return CoordField::kMalformed;
  if (!CoordToInt(d, coord)) return CoordField::kOutOfRange;
  return CoordField::kOk;
}

}  // namespace sima2mif
