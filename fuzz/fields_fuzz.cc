// Arbitrary bytes as the rest of a SIMA line after its code. The field
// conversions must agree with plain reference conversions written here
// from the rules of the format: an integer field with its range, a real
// field through the C library's strtod (C locale) after a grammar check,
// and a coordinate as the real's exact product with 1000 rounded half to
// even. The one-pass TakeInt and TakeCoord must give what NextField
// followed by the whole-field conversion gives, field and rest included.
#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/compiler.h"
#include "fuzz/fuzz_util.h"
#include "sima/fields.h"

using namespace sima2mif;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Leading blanks, then a sign and decimal digits, or "$", "x", "X", "0x",
// "0X" and hexadecimal digits; nothing after them.
IntParse RefInt(std::string_view t, int32_t* value) {
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  t.remove_prefix(i);
  if (t.empty()) return IntParse::kMalformed;
  int base = 10;
  bool negative = false;
  if (t.substr(0, 2) == "0x" || t.substr(0, 2) == "0X") {
    base = 16;
    t.remove_prefix(2);
  } else if (t[0] == '$' || t[0] == 'x' || t[0] == 'X') {
    base = 16;
    t.remove_prefix(1);
  } else if (t[0] == '+' || t[0] == '-') {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return IntParse::kMalformed;
  Int128 v = 0;
  for (char c : t) {
    int d = base == 16 ? HexValue(c) : (IsDigit(c) ? c - '0' : -1);
    if (d < 0) return IntParse::kMalformed;
    if (v < (Int128{1} << 64)) v = v * base + d;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return IntParse::kOutOfRange;
  *value = static_cast<int32_t>(v);
  return IntParse::kOk;
}

std::string_view Trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\0')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
  return t;
}

// Empty gives 0; otherwise a sign, digits with one optional full stop (one
// digit at least), an optional exponent; the value is strtod's, refused
// when it overflows.
bool RefReal(std::string_view field, double* value) {
  std::string_view t = Trim(field);
  if (t.empty()) {
    *value = 0;
    return true;
  }
  size_t i = 0, digits = 0;
  if (t[i] == '+' || t[i] == '-') ++i;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  if (i != t.size()) return false;
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  std::string s(t);
  errno = 0;
  double d = strtod_l(s.c_str(), nullptr, c_locale);
  if (std::isinf(d)) return false;
  *value = d;
  return true;
}

// The exact product with 1000 (a double's 53 bits and 1000's 10 fit in the
// 64-bit significand of long double), rounded half to even.
bool RefCoord(double v, int32_t* out) {
  if (!std::isfinite(v)) return false;
  long double p = static_cast<long double>(v) * 1000.0L;
  long double t = std::trunc(p);
  long double frac = p - t;
  if (frac > 0.5L || (frac == 0.5L && std::fmod(t, 2.0L) != 0)) t += 1;
  if (frac < -0.5L || (frac == -0.5L && std::fmod(t, 2.0L) != 0)) t -= 1;
  if (t < -2147483648.0L || t > 2147483647.0L) return false;
  *out = static_cast<int32_t>(t);
  return true;
}

CoordField RefCoordField(std::string_view field, int32_t* coord) {
  double d;
  if (!RefReal(field, &d)) return CoordField::kMalformed;
  return RefCoord(d, coord) ? CoordField::kOk : CoordField::kOutOfRange;
}

std::string Show(std::string_view field) {
  std::string s;
  for (unsigned char c : field.substr(0, 60)) {
    if (c >= 0x20 && c < 0x7F) {
      s += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      s += hex;
    }
  }
  return "\"" + s + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  std::string_view rest = line, field;
  NextField(&rest, &field);

  // Integers.
  int32_t ref_int = 0, got_int = 0;
  const IntParse ref_ip = RefInt(field, &ref_int);
  const IntParse got_ip = ParseInt(field, &got_int);
  Require(ref_ip == got_ip && (got_ip != IntParse::kOk || got_int == ref_int),
          "ParseInt " + Show(field));
  {
    std::string_view l = line, f;
    int32_t v = 0;
    const bool ok = TakeInt(&l, &f, &v);
    Require(f == field && l == rest, "TakeInt cut the field elsewhere: " + Show(line));
    Require(ok == (ref_ip == IntParse::kOk) && (!ok || v == ref_int), "TakeInt " + Show(field));
  }

  // Reals and coordinates.
  double ref_real = 0, got_real = 0;
  const bool ref_real_ok = RefReal(field, &ref_real);
  const bool got_real_ok = StrToReal(field, &got_real);
  Require(ref_real_ok == got_real_ok &&
              (!got_real_ok || std::memcmp(&ref_real, &got_real, sizeof(double)) == 0),
          "StrToReal " + Show(field));
  int32_t ref_coord = 0, got_coord = 0;
  if (got_real_ok) {
    const bool ref_ok = RefCoord(got_real, &ref_coord);
    Require(CoordToInt(got_real, &got_coord) == ref_ok && (!ref_ok || got_coord == ref_coord),
            "CoordToInt of " + Show(field));
  }
  const CoordField ref_cf = RefCoordField(field, &ref_coord);
  const CoordField got_cf = StrToCoord(field, &got_coord);
  Require(got_cf == ref_cf && (got_cf != CoordField::kOk || got_coord == ref_coord),
          "StrToCoord " + Show(field));
  {
    std::string_view l = line, f;
    int32_t c = 0;
    const CoordField cf = TakeCoord(&l, &f, &c);
    Require(f == field && l == rest, "TakeCoord cut the field elsewhere: " + Show(line));
    Require(cf == ref_cf && (cf != CoordField::kOk || c == ref_coord), "TakeCoord " + Show(field));
  }
  return 0;
}
