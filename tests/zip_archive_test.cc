/*
 * Exercises ZipArchive on archives that MakeZip builds in memory, so no binary samples are needed.
 * One test follows good data from a disk file through listing, full and partial reads, to an
 * archive nested inside another. The other opens and reads one unacceptable archive per case and
 * expects a ConvError whose message and path identify what failed.
 */
#include "mapxml/zip_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "tests/test_util.h"
#include "tests/zip_maker.h"

namespace sima2mif {
namespace {

// Each line holds the length reached before it, so lines differ and misplaced data shows up; a
// shorter text is a prefix of a longer one.
std::string Text(size_t n) {
  std::string s;
  while (s.size() < n) s += "<筆>" + std::to_string(s.size()) + "</筆>\n";
  // The cut may split a multi-byte character, which is fine since the tests compare bytes.
  s.resize(n);
  return s;
}

TEST(ZipArchiveTest, MembersInNameOrderWithoutFoldersAndNested) {
  const std::string inner = MakeZip({{"b.xml", "<b/>"}});
  const std::string outer =
      MakeZip({{"z.zip", inner, true}, {"dir/", ""}, {"dir/a.xml", Text(100000)}, {"c.txt", "c"}});
  TempDir dir;
  WriteFileBytes(dir.File("t.zip"), outer);
  std::unique_ptr<ZipArchive> zip = ZipArchive::OpenFile(Env::Default(), dir.File("t.zip"), "t.zip");
  std::vector<std::string> names;
  for (const ZipArchive::Member& m : zip->Members()) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"c.txt", "dir/a.xml", "z.zip"}));
  EXPECT_EQ(zip->Read(zip->Members()[1], ZipLimits()), Text(100000));
  EXPECT_EQ(zip->ReadHead(zip->Members()[1], 10), Text(100000).substr(0, 10));
  std::unique_ptr<ZipArchive> nested =
      ZipArchive::OpenMemory(zip->Read(zip->Members()[2], ZipLimits()), "t.zip/z.zip");
  ASSERT_EQ(nested->Members().size(), 1u);
  EXPECT_EQ(nested->Read(nested->Members()[0], ZipLimits()), "<b/>");
  EXPECT_TRUE(LooksLikeZip(outer));
  EXPECT_TRUE(LooksLikeZip(MakeZip({})));
  EXPECT_FALSE(LooksLikeZip("<?xml"));
}

TEST(ZipArchiveTest, BadArchivesAndMembersAreRefusedNamingThem) {
  const std::string body = Text(5000);
  std::string unknown_method = MakeZip({{"m.xml", body}});
  PatchZipMember(&unknown_method, "m.xml", 97, -1);
  std::string corrupt = MakeZip({{"m.xml", body}});
  // The first match is the name in the local header, ahead of the data; 5 skips that name and 40
  // goes on into what follows.
  corrupt[corrupt.find("m.xml") + 5 + 40] ^= 0x55;  // inside the deflated data
  std::string longer = MakeZip({{"m.xml", body}});
  // 8 is deflate, which the member already uses, so just the stated size changes, from 5000 to
  // 4000.
  PatchZipMember(&longer, "m.xml", 8, 4000);  // the directory says less than it holds
  std::string shorter = MakeZip({{"m.xml", body, true}});
  // 0 is the stored method the member already has; 6000 is stated while 5000 bytes are present.
  PatchZipMember(&shorter, "m.xml", 0, 6000);
  const struct {
    const char* name;
    std::string zip;
    uint64_t limit;
    const char* message;  // expected in the error
    const char* where;    // the error's path
  } cases[] = {
      {"not a ZIP", "PK\x03\x04 and then nothing of a zip", 1u << 20, "ZIP", "a.zip"},
      {"encrypted", MakeZip({{"m.xml", body, false, "secret"}}), 1u << 20, "暗号化", "a.zip/m.xml"},
      {"unknown method", unknown_method, 1u << 20, "対応していない圧縮方式です (方式 97)", "a.zip/m.xml"},
      {"corrupt data", corrupt, 1u << 20, "壊れています", "a.zip/m.xml"},
      {"over the limit", MakeZip({{"m.xml", body}}), 4999, "上限", "a.zip/m.xml"},
      {"more data than stated", longer, 1u << 20, "目録の 4000 バイトと違います", "a.zip/m.xml"},
      {"less data than stated", shorter, 1u << 20, "壊れています", "a.zip/m.xml"},
  };
  // Opening and reading share one try block because a case may fail at either step; reaching
  // ADD_FAILURE means neither threw.
  for (const auto& c : cases) {
    try {
      std::unique_ptr<ZipArchive> zip = ZipArchive::OpenMemory(c.zip, "a.zip");
      ZipLimits limits;
      limits.max_member_bytes = c.limit;
      for (const ZipArchive::Member& m : zip->Members()) zip->Read(m, limits);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const ConvError& e) {
      EXPECT_NE(e.message().find(c.message), std::string::npos) << c.name << ": " << e.what();
      EXPECT_EQ(e.path(), c.where) << c.name;
    }
  }
  EXPECT_THROW(ZipArchive::OpenFile(Env::Default(), "no/such.zip", "no/such.zip"), ConvError);
}

}  // namespace
}  // namespace sima2mif
