/*
 * Checks the list of coordinate systems as the user interface reads it. ReadCoordList returns the
 * entries together with an error text, which is empty on success, and CoordParamsOf takes the
 * projection parameters out of a chosen entry.
 */
#include "ui/coord_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_util.h"

namespace sima2mif {
namespace {

TEST(CoordListTest, OneEntryPerLineWhateverTheLineEnd) {
  TempDir dir;
  const std::string path = dir.File("sima2mif.PRJ");
  const std::string a = Sjis("第IX系,8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0");
  // Ctrl-Z ends the text, so "last,z" is still an entry although no line end follows it, and the
  // rest is dropped. Blanks and the empty line are kept as they are.
  WriteFileBytes(path, a + "\r\n" +      // CR LF
                           "  lf only ,x\n" +  // LF alone
                           "\n" +              // empty line
                           "cr,y\r" +          // CR alone
                           "last,z\x1a" + "after ctrl-z\r\n");
  CoordList list = ReadCoordList(path);
  EXPECT_EQ(list.error, "");
  EXPECT_EQ(list.entries,
            (std::vector<std::string>{a, "  lf only ,x", "", "cr,y", "last,z"}));
}

TEST(CoordListTest, MissingFileIsReportedWithItsPath) {
  TempDir dir;
  const std::string path = dir.File("sima2mif.PRJ");
  CoordList list = ReadCoordList(path);
  // A missing file does not throw: the caller gets an empty list and a message to show.
  EXPECT_TRUE(list.entries.empty());
  EXPECT_NE(list.error.find(path), std::string::npos) << list.error;
  EXPECT_NE(list.error.find("見つかりません"), std::string::npos) << list.error;
}

TEST(CoordListTest, ParamsFollowTheFirstComma) {
  // Only the first comma separates; later commas and all blanks belong to the parameters, and an
  // entry without a comma is returned whole.
  const struct {
    std::string entry, params;
  } cases[] = {
      {"name,8, 152, 7", "8, 152, 7"},
      {"no comma at all", "no comma at all"},
      {"comma last,", ""},
      {"", ""},
      {",lead", "lead"},
      {"a, b ,c,, ", " b ,c,, "},
      {Sjis("表示ソ,1"), "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(CoordParamsOf(c.entry), c.params) << c.entry;
}

}  // namespace
}  // namespace sima2mif
