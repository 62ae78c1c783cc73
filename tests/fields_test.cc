/*
 * Tests how comma-separated text is cut into fields and turned into integers, reals and
 * coordinates held as int32 thousandths. Tables pin the accepted forms and the limits. Seeded
 * pseudo-random loops then compare a routine with the longer path it must equal: CoordToInt with
 * long double arithmetic, StrToCoord with StrToReal plus CoordToInt, and the Take functions with
 * NextField plus a conversion. The locale test changes process-wide state that strtod also reads,
 * so it must put it back.
 */
#include "sima/fields.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <string>

namespace sima2mif {
namespace {

TEST(FieldsTest, NextFieldSplitsAtCommasAndEmptiesTheLine) {
  std::string_view line = "A01,  1,T.1,,";
  std::string_view f;
  NextField(&line, &f);
  EXPECT_EQ(f, "A01");
  NextField(&line, &f);
  EXPECT_EQ(f, "  1");
  NextField(&line, &f);
  EXPECT_EQ(f, "T.1");
  NextField(&line, &f);
  EXPECT_EQ(f, "");
  // The fourth call took the empty text between the last two commas and the final comma with it.
  // Later calls still give empty fields, so an exhausted line looks like an empty field.
  EXPECT_EQ(line, "");
  NextField(&line, &f);
  EXPECT_EQ(f, "");
  NextField(&line, &f);
  EXPECT_EQ(f, "");
}

TEST(FieldsTest, TrimBlanksRemovesBlanksAndNulsButNotTabs) {
  // The length 9 keeps both NULs in the view; made from the bare literal it would end at the first
  // one.
  EXPECT_EQ(TrimBlanks(std::string_view("  \0 1.5 \0", 9)), "1.5");
  EXPECT_EQ(TrimBlanks("\t1.5 "), "\t1.5");
  EXPECT_EQ(TrimBlanks("   "), "");
}

// Leading blanks are fine, trailing ones are not. Hex takes no sign and stops at 7FFFFFFF instead
// of wrapping to a negative value: $FFFFFFFF is refused, not read as -1.
TEST(FieldsTest, StrToIntAcceptsExactlyTheStrictForms) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"12", true, 12},
      {"     1", true, 1},
      {"+7", true, 7},
      {"-7", true, -7},
      {"007", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"  0x11", true, 17},
      {"$10", true, 16},
      {"x1f", true, 31},
      {"X1F", true, 31},
      {"0XfF", true, 255},
      {"$7FFFFFFF", true, 2147483647},
      {"", false, 0},
      {"   ", false, 0},
      {"12 ", false, 0},
      {"1 2", false, 0},
      {"12a", false, 0},
      {"1.0", false, 0},
      {"\t1", false, 0},
      {"-", false, 0},
      {"-$10", false, 0},
      {"+0x10", false, 0},
      {"0x", false, 0},
      {"$", false, 0},
      {"$80000000", false, 0},
      {"$FFFFFFFF", false, 0},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999", false, 0},
  };
  for (const Case& c : cases) {
    int32_t v = -99;
    EXPECT_EQ(StrToInt(c.text, &v), c.ok) << '"' << c.text << '"';
    if (c.ok) { EXPECT_EQ(v, c.value) << '"' << c.text << '"'; }
  }
}

// Bad text outranks a value that is too large: 99999999999 is out of range, but 99999999999x is
// malformed, so the text must be read to its end even after the value has overflowed.
TEST(FieldsTest, ParseIntTellsMalformedTextFromValuesOutOfRange) {
  struct Case {
    const char* text;
    IntParse result;
  } cases[] = {
      {"99999999999", IntParse::kOutOfRange},
      {"-2147483649", IntParse::kOutOfRange},
      {"$FFFFFFFF", IntParse::kOutOfRange},
      {"0x123456789ABCDEF0123", IntParse::kOutOfRange},
      {"99999999999x", IntParse::kMalformed},
      {"$FFFFFFFFG", IntParse::kMalformed},
      {"99999999999 ", IntParse::kMalformed},
      {"-0", IntParse::kOk},
  };
  for (const Case& c : cases) {
    int32_t v = -99;
    EXPECT_EQ(ParseInt(c.text, &v), c.result) << '"' << c.text << '"';
  }
}

// Unlike in StrToInt, a blank field counts as 0 and trailing blanks are allowed. The two ends of
// the range differ: 1e400 is refused, while 1e-400 succeeds as 0.
TEST(FieldsTest, StrToRealGrammarAndRange) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"", true, 0},
      {"   ", true, 0},
      {"  1078.144 ", true, 1078.144},
      {"-100.25", true, -100.25},
      {"+2", true, 2},
      {".5", true, 0.5},
      {"5.", true, 5},
      {"1e3", true, 1000},
      {"1.5E-2", true, 0.015},
      {"-0", true, 0},
      {"12345678901234567890123", true, 12345678901234567890123.0},
      {"0.1000000000000000055511151231257827", true, 0.1},
      {"1e-400", true, 0},
      {"1.7976931348623157e308", true, 1.7976931348623157e308},
      {"1e400", false, 0},
      {"-1e400", false, 0},
      {".", false, 0},
      {"e5", false, 0},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"1,5", false, 0},
      {"1.2.3", false, 0},
      {"nan", false, 0},
      {"inf", false, 0},
      {"0x10", false, 0},
      {"\t1", false, 0},
      {"1 2", false, 0},
  };
  for (const Case& c : cases) {
    double v = -99;
    EXPECT_EQ(StrToReal(c.text, &v), c.ok) << '"' << c.text << '"';
    if (c.ok) { EXPECT_EQ(v, c.value) << '"' << c.text << '"'; }
  }
}

TEST(FieldsTest, StrToRealMatchesCorrectRoundingOnHardCases) {
  // Decimal texts near rounding boundaries: the fast path and the fallback
  // must both give the correctly rounded double (as strtod does).
  const char* texts[] = {"9007199254740993",  "9007199254740992.5", "0.30000000000000004",
                         "2.2250738585072011e-308", "123456.789", "-140000.001",
                         "4.9406564584124654e-324", "8.98846567431158e307"};
  // 9007199254740993 is 2^53 + 1, halfway between two doubles; it goes to the even one,
  // 9007199254740992.
  for (const char* t : texts) {
    double v;
    ASSERT_TRUE(StrToReal(t, &v)) << t;
    EXPECT_EQ(v, std::strtod(t, nullptr)) << t;
  }
}

TEST(FieldsTest, FullStopWhateverTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale may overwrite the string that the pointer refers to.
  std::string saved = old ? old : "C";
  // scripts/setup.sh generates this locale; its decimal separator is a comma.
#ifdef _WIN32
  ASSERT_NE(std::setlocale(LC_NUMERIC, "German_Germany.1252"), nullptr);
#else
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
#endif
  double v;
  // EXPECT rather than ASSERT from here on: a failed ASSERT would return before the locale is
  // restored and leave the comma in force.
  EXPECT_TRUE(StrToReal("1234567890123456789012.5", &v));  // the fallback path
  EXPECT_EQ(v, 1234567890123456789012.5);
  EXPECT_FALSE(StrToReal("1,5", &v));
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// The limit applies after rounding: 2147483.6474 gives 2147483647.4, which rounds to the largest
// int32, while 2147483.6476 rounds to one more and is refused.
TEST(FieldsTest, CoordToIntTakesTheExactProductAndRoundsTiesToEven) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0.0125", true, 13},   // held slightly above 0.0125
      {"0.0625", true, 62},   // exact tie: to even
      {"0.1875", true, 188},  // exact tie: to even
      {"-0.0625", true, -62},
      {"0.0005", true, 1},    // held slightly above
      {"1078.144", true, 1078144},
      {"-100.25", true, -100250},
      {"2147483.647", true, 2147483647},
      {"-2147483.648", true, -2147483647 - 1},
      {"2147483.6474", true, 2147483647},
      {"2147483.6475", true, 2147483647},  // held as ...647.49999996
      {"2147483.6476", false, 0},
      {"-2147483.6485", false, 0},
      {"2147483.648", false, 0},
      {"1e300", false, 0},
  };
  for (const Case& c : cases) {
    double d;
    ASSERT_TRUE(StrToReal(c.text, &d)) << c.text;
    int32_t v = -99;
    EXPECT_EQ(CoordToInt(d, &v), c.ok) << c.text;
    if (c.ok) { EXPECT_EQ(v, c.value) << c.text; }
  }
}

// The exact product with 1000, rounded half to even, in extended precision.
bool ReferenceCoord(double value, int32_t* out) {
  // A NaN would pass the range test below, as both comparisons are false for it, and the cast
  // would then be undefined.
  if (!std::isfinite(value)) return false;
  // 1000 is 125 times 8, so the product needs at most 53 + 7 = 60 significant bits, which a long
  // double with a 64-bit significand holds.
  long double p = static_cast<long double>(value) * 1000.0L;  // exact
  long double t = std::nearbyint(p);  // the default rounding: ties to even
  if (t < -2147483648.0L || t > 2147483647.0L) return false;
  *out = static_cast<int32_t>(t);
  return true;
}

TEST(FieldsTest, CoordToIntAgreesWithExtendedPrecisionOnAnyDouble) {
  uint64_t seed = 2024;
  for (int i = 0; i < 300000; ++i) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    double d;
    switch (i % 3) {
      case 0:  // any bit pattern with an exponent near the int32 range
        // Keeps the sign and the 52 mantissa bits and sets the exponent field to 1000 to 1049.
        // Less the bias of 1023 that is 2^-23 to 2^26, so the thousandths fall on both sides of
        // the int32 limits.
        d = std::bit_cast<double>((seed & 0x800FFFFFFFFFFFFFu) |
                                  (uint64_t{1000 + (seed >> 52) % 50} << 52));
        break;
      case 1:  // halves of a thousandth: the ties
        // The numerator runs from -2^33 to 2^33 - 1, so values reach about 4294967.3 either way,
        // twice the limit. An odd numerator aims at a tie: 125 / 2000 is 0.0625, or 62.5
        // thousandths.
        d = static_cast<double>(static_cast<int64_t>(seed >> 30) - (int64_t{1} << 33)) / 2000.0;
        break;
      default:  // tiny values and subnormals
        // A shift of 11 leaves 53 bits, so the exponent field is 0 or 1: a subnormal or one of the
        // smallest normal values. Smaller shifts keep more of the exponent, so large values can
        // occur too.
        d = std::bit_cast<double>(seed >> ((seed >> 58) % 12));
        break;
    }
    int32_t expected = 0, got = 0;
    bool ok = ReferenceCoord(d, &expected);
    ASSERT_EQ(CoordToInt(d, &got), ok) << d;
    if (ok) { ASSERT_EQ(got, expected) << d; }
  }
}

// StrToCoord must give what StrToReal followed by CoordToInt gives, on its
// own fast path and off it.
TEST(FieldsTest, StrToCoordAgreesWithStrToRealAndCoordToInt) {
  struct Case {
    const char* text;
    // Malformed covers whatever StrToReal refuses, hence 1e400 too, which no double holds; 1e300
    // is a double but too large for int32 thousandths, so it is out of range.
    CoordField result;
    int32_t value;
  } cases[] = {
      {"  -41234.840", CoordField::kOk, -41234840},
      {"   23456.789 ", CoordField::kOk, 23456789},
      {"", CoordField::kOk, 0},
      {"   ", CoordField::kOk, 0},
      {"-0", CoordField::kOk, 0},
      {"+.5", CoordField::kOk, 500},
      {"5.", CoordField::kOk, 5000},
      {"0.0125", CoordField::kOk, 13},  // four fraction digits: through the double
      {"0.0625", CoordField::kOk, 62},
      {"1.5e3", CoordField::kOk, 1500000},
      {"00000000000000000001.5", CoordField::kOk, 1500},
      {"2147483.647", CoordField::kOk, 2147483647},
      {"-2147483.648", CoordField::kOk, -2147483647 - 1},
      {"2147483.648", CoordField::kOutOfRange, 0},
      {"-2147483.649", CoordField::kOutOfRange, 0},
      {"999999999999999.999", CoordField::kOutOfRange, 0},
      {"9999999999999999", CoordField::kOutOfRange, 0},
      {"1e300", CoordField::kOutOfRange, 0},
      {".", CoordField::kMalformed, 0},
      {"-", CoordField::kMalformed, 0},
      {"1.2.3", CoordField::kMalformed, 0},
      {"\t1", CoordField::kMalformed, 0},
      {"1 2", CoordField::kMalformed, 0},
      {"1,5", CoordField::kMalformed, 0},
      {"1e400", CoordField::kMalformed, 0},
  };
  for (const Case& c : cases) {
    int32_t v = -99;
    EXPECT_EQ(StrToCoord(c.text, &v), c.result) << '"' << c.text << '"';
    if (c.result == CoordField::kOk) { EXPECT_EQ(v, c.value) << c.text; }
  }

  // Decimals of every shape the fast path takes, and a digit more.
  uint64_t seed = 12345;
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    uint64_t r = seed >> 11;
    std::string text = (r & 1) ? "-" : "";
    // The % binds tighter than the second >>: a number below 10^11 is shifted right by 0 to 39
    // bits, so that short whole parts, down to 0, turn up beside long ones.
    text += std::to_string((r >> 1) % 100000000000u >> ((r >> 40) % 40));
    int fraction = static_cast<int>((r >> 50) % 6);  // 0 to 5 digits
    if (fraction > 0 || (r >> 53) % 2) text += '.';
    for (int k = 0; k < fraction; ++k) text += static_cast<char>('0' + (r >> (3 * k)) % 10);
    double d;
    // Each text built here has at least one whole digit and no exponent, so StrToReal must accept
    // it; only the range is left to decide.
    ASSERT_TRUE(StrToReal(text, &d)) << text;
    int32_t expected = 0, got = 0;
    bool in_range = CoordToInt(d, &expected);
    CoordField result = StrToCoord(text, &got);
    ASSERT_EQ(result, in_range ? CoordField::kOk : CoordField::kOutOfRange) << text;
    if (in_range) { ASSERT_EQ(got, expected) << text; }
  }
}

// TakeInt and TakeCoord must leave the line, the field and the value just
// as NextField followed by StrToInt or StrToCoord does.
TEST(FieldsTest, TakeIntAndTakeCoordAgreeWithNextFieldAndTheConversions) {
  // pieces[2] stands for a NUL byte.
  const char* pieces[] = {" ", "  ", "", "1", "23", "456", "7890123", "0", "-",
                          "+", ".", ",", "e", "x", "$", "\t", "9"};
  const size_t piece_count = sizeof pieces / sizeof pieces[0];
  uint64_t seed = 7;
  for (int i = 0; i < 300000; ++i) {
    std::string line;
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    int count = static_cast<int>((seed >> 33) % 9);
    for (int k = 0; k < count; ++k) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      // First choice among all 17 pieces. In about two cases of three it is replaced by a blank
      // (index 0) or by one of "1", "23" and "456" (index 3 to 5).
      size_t pick = (seed >> 33) % piece_count;
      // Digits and blanks most often, so that many fields are numbers.
      if ((seed >> 50) % 3 != 0) pick = (seed >> 40) % 7 < 3 ? 0 : 3 + (seed >> 45) % 3;
      if (pick == 2) {
        // Added as a character, since appending a C string holding only a NUL would add nothing.
        line += '\0';
      } else {
        line += pieces[pick];
      }
    }
    {
      std::string_view a = line, b = line, fa, fb;
      int32_t va = -5, vb = -5;
      bool ra = TakeInt(&a, &fa, &va);
      NextField(&b, &fb);
      bool rb = StrToInt(fb, &vb);
      ASSERT_EQ(ra, rb) << testing::PrintToString(line);
      ASSERT_EQ(fa, fb) << testing::PrintToString(line);
      // The field and the rest of the line must match for refused fields too; the value counts
      // only when the conversion succeeded.
      ASSERT_EQ(a, b) << testing::PrintToString(line);
      if (rb) { ASSERT_EQ(va, vb) << testing::PrintToString(line); }
    }
    {
      std::string_view a = line, b = line, fa, fb;
      int32_t va = -5, vb = -5;
      // The result has three outcomes, so the comparison also tells malformed fields from those
      // out of range.
      CoordField ra = TakeCoord(&a, &fa, &va);
      NextField(&b, &fb);
      CoordField rb = StrToCoord(fb, &vb);
      ASSERT_EQ(ra, rb) << testing::PrintToString(line);
      ASSERT_EQ(fa, fb) << testing::PrintToString(line);
      ASSERT_EQ(a, b) << testing::PrintToString(line);
      if (rb == CoordField::kOk) { ASSERT_EQ(va, vb) << testing::PrintToString(line); }
    }
  }
}

}  // namespace
}  // namespace sima2mif
