#include "core/errors.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_util.h"

namespace sima2mif {
namespace {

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

TEST(ErrorsTest, WhatNamesPathAndLine) {
  EXPECT_STREQ(ConvError("a.sim", 12, "x").what(), "a.sim:12: x");
  EXPECT_STREQ(ConvError("a.sim", 0, "x").what(), "a.sim: x");
  EXPECT_STREQ(ConvError("", 0, "x").what(), "x");
}

}  // namespace
}  // namespace sima2mif
