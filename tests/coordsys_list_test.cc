/*
 * Checks how a coordinate-system list file is split into entries, and how the parameter part is
 * cut out of one such entry.
 */
#include "core/coordsys_list.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/test_util.h"

namespace sima2mif {
namespace {

TEST(CoordSysListTest, OneEntryPerLineWhateverTheLineEnd) {
  TempDir dir;
  const std::string path = dir.File("sima2mif.PRJ");
  const std::string a = Sjis("第IX系,8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0");
  // The last literal is split after \x1a because the hex escape would otherwise take in the "af"
  // of "after".
  WriteFileBytes(path, a + "\r\n" +        // CR LF
                           "  lf only ,x\n" +  // LF alone
                           "\n" +              // empty line
                           "cr,y\r" +          // CR alone
                           "last,z\x1a" + "after ctrl-z\r\n");
  // The old entry must be gone afterwards: reading replaces the list instead of appending to it.
  std::vector<std::string> entries{"stale"};
  int err = 0;
  ASSERT_TRUE(ReadCoordSysList(Env::Default(), path, &entries, &err));
  // Blanks and the empty line survive, CR LF counts as one end, and nothing from Ctrl-Z on becomes
  // an entry.
  EXPECT_EQ(entries, (std::vector<std::string>{a, "  lf only ,x", "", "cr,y", "last,z"}));
}

TEST(CoordSysListTest, MissingFileGivesTheSystemError) {
  TempDir dir;
  std::vector<std::string> entries;
  int err = 0;
  EXPECT_FALSE(ReadCoordSysList(Env::Default(), dir.File("sima2mif.PRJ"), &entries, &err));
  EXPECT_EQ(err, ENOENT);
  EXPECT_TRUE(entries.empty());
}

TEST(CoordSysListTest, ParamsFollowTheFirstComma) {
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
  // Only the first comma cuts, and blanks after it stay; an entry without a comma comes back
  // whole.
  for (const auto& c : cases) EXPECT_EQ(CoordSysParamsOf(c.entry), c.params) << c.entry;
}

}  // namespace
}  // namespace sima2mif
