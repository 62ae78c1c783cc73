#include "core/cp932.h"

#include <gtest/gtest.h>

#include <string>

namespace sima2mif {
namespace {

// A UTF-8 text's characters, and where it can be cut: never inside a
// character of two, three or four bytes.
TEST(Cp932Test, Utf8IsCountedAndCutByCharacters) {
  const std::string text = "a\xC3\xA9\xE5\x9C\xB0\xF0\x9F\x97\xBE";  // a é 地 🗾: 1 + 2 + 3 + 4 bytes
  EXPECT_EQ(Utf8CharCount(text), 4u);
  EXPECT_EQ(Utf8CharCount(""), 0u);
  EXPECT_EQ(Utf8CharCount("\xFF\xFE"), 2u);  // bytes that are no UTF-8 count one each
  const struct {
    size_t limit, cut;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3}, {6, 6}, {7, 6}, {9, 6}, {10, 10}, {100, 10}};
  for (const auto& c : cases) EXPECT_EQ(Utf8CutLength(text, c.limit), c.cut) << "limit " << c.limit;
}

}  // namespace
}  // namespace sima2mif
