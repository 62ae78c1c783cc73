/*
 * Checks the texts that error messages are built from: input bytes quoted so that unprintable ones
 * stay visible, and the path and line put in front of a message.
 */
#include "core/errors.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_util.h"

namespace sima2mif {
namespace {

// The input is CP932 and the result UTF-8. A lead byte without a valid trail byte is escaped
// alone, and the byte after it is judged afresh: 95 2C gives \x95 and then a plain comma.
TEST(ErrorsTest, QuoteFieldShowsTextAndEscapesEverythingElse) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string quoted;
  } cases[] = {
      {"plain", "12a", "\"12a\""},
      {"CP932 shown as UTF-8", Sjis("表ｱ"), "\"表ｱ\""},
      {"NUL and tab escaped", std::string("1\0\t2", 4), "\"1\\x00\\x092\""},
      {"lone lead byte at the end", "1\x95", "\"1\\x95\""},
      {"lead byte before a byte that cannot follow it", "\x95,x", "\"\\x95,x\""},
      // The control byte must not hide behind the lead byte in front of it.
      {"lead byte before a control byte", std::string("\x8D\x02\x00y", 4), "\"\\x8D\\x02\\x00y\""},
      {"cut after 40 characters", std::string(45, '9'), "\"" + std::string(40, '9') + "…\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteField(c.bytes), c.quoted) << c.name;
}

// Here the input is already UTF-8, and each byte of a broken sequence is escaped singly. A cut
// text also states its full length: 41 characters show 40 and the count 41.
TEST(ErrorsTest, QuoteUtf8KeepsValidCharactersAndEscapesTheRest) {
  const struct {
    const char* name;
    std::string text;
    std::string quoted;
  } cases[] = {
      {"plain", "10.5", "「10.5」"},
      {"Japanese", "地番１", "「地番１」"},
      {"invalid bytes", "10.\xFF\xE3\x81", "「10.\\xFF\\xE3\\x81」"},
      {"a sequence cut short before ASCII", "\xE5\x9Cx", "「\\xE5\\x9Cx」"},
      {"control bytes", std::string("a\0\n", 3), "「a\\x00\\x0A」"},
      {"cut after 40 characters", std::string(41, 'x'), "「" + std::string(40, 'x') + "…(全 41 文字)」"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteUtf8(c.text), c.quoted) << c.name;
}

TEST(ErrorsTest, WhatNamesPathAndLine) {
  EXPECT_STREQ(ConvError("a.sim", 12, "x").what(), "a.sim:12: x");
  EXPECT_STREQ(ConvError("a.sim", 0, "x").what(), "a.sim: x");
  EXPECT_STREQ(ConvError("", 0, "x").what(), "x");
}

}  // namespace
}  // namespace sima2mif
