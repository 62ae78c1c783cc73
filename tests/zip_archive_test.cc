/*
 * Feeds archives built in memory to ZipArchive, and then to the functions that read and list input
 * files, and checks the members or the error that comes out. MakeZip supplies well-formed
 * archives; the damaged ones are made from these by changing bytes afterwards. A refusal must be a
 * ConvError whose message contains a given text and whose path is exactly the archive, or the
 * member within it, that is at fault.
 */
#include "mapxml/zip_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "run/input_files.h"
#include "tests/test_util.h"
#include "tests/zip_maker.h"

namespace sima2mif {
namespace {

// Each record holds the offset at which it starts (0, 13, 27 and so on), so the text compresses
// well without being one repeated line.
std::string Text(size_t n) {
  std::string s;
  while (s.size() < n) s += "<筆>" + std::to_string(s.size()) + "</筆>\n";
  // Cuts the last record to give exactly n bytes, which may split a character.
  s.resize(n);
  return s;
}

TEST(ZipArchiveTest, MembersInNameOrderWithoutFoldersAndNested) {
  const std::string inner = MakeZip({{"b.xml", "<b/>"}});
  // The entries are out of name order and include a folder. Members() has to sort them and leave
  // the folder out, which makes dir/a.xml index 1 and z.zip index 2 below.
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
  // An assertion that ends the test, because the next line indexes the first member.
  ASSERT_EQ(nested->Members().size(), 1u);
  EXPECT_EQ(nested->Read(nested->Members()[0], ZipLimits()), "<b/>");
  EXPECT_TRUE(LooksLikeZip(outer));
  // An empty archive starts with the signature of the end record, not that of a local header, so
  // both beginnings must be recognised.
  EXPECT_TRUE(LooksLikeZip(MakeZip({})));
  EXPECT_FALSE(LooksLikeZip("<?xml"));
}

TEST(ZipArchiveTest, BadArchivesAndMembersAreRefusedNamingThem) {
  const std::string body = Text(5000);
  std::string unknown_method = MakeZip({{"m.xml", body}});
  // The size -1 leaves the size fields alone; only the method becomes 97, the number the message
  // must repeat.
  PatchZipMember(&unknown_method, "m.xml", 97, -1);
  std::string corrupt = MakeZip({{"m.xml", body}});
  // The first "m.xml" is the name in the local header; 5 steps over it and 40 goes on into the
  // data. The headers stay intact, so the damage shows only when the member is read.
  corrupt[corrupt.find("m.xml") + 5 + 40] ^= 0x55;  // inside the deflated data
  std::string longer = MakeZip({{"m.xml", body}});
  // 8 is deflate, the method the member already has, so only the size changes: 4000 stated for
  // 5000 bytes.
  PatchZipMember(&longer, "m.xml", 8, 4000);  // the directory says less than it holds
  std::string shorter = MakeZip({{"m.xml", body, true}});
  // Method 0 matches the stored member, so again only the size changes: 6000 stated where 5000
  // bytes exist.
  PatchZipMember(&shorter, "m.xml", 0, 6000);
  const struct {
    const char* name;
    std::string zip;
    // The largest member size allowed. The case over the limit uses 4999, one byte less than the
    // body.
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
  for (const auto& c : cases) {
    try {
      // Opening is inside the try as well, since some archives are refused here and others only
      // when a member is read.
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

// An input that is no readable ZIP, or holds what no map holds, says so
// in Japanese, naming the archive or the member, control characters of
// its name shown as their code.
TEST(ZipArchiveTest, InputsThatNoArchiveOfMapsHoldsAreRefusedSayingWhy) {
  const std::string map = "<?xml version=\"1.0\"?><地図 xmlns=\"http://www.moj.go.jp/MINJI/tizuxml\"/>";
  std::string utf16 = "\xFF\xFE";
  // Little-endian UTF-16: the byte order mark, then a zero byte after each character. This works
  // because the first 20 bytes of `map` are all ASCII, from its XML declaration.
  for (char c : map.substr(0, 20)) utf16 += std::string{c, '\0'};
  std::string twice = MakeZip({{"m.xml", map}, {"n.xml", map}});
  // libzip refuses to add a name twice, so the second member is renamed in the finished bytes. The
  // new name has the same length, which keeps the lengths and offsets in the headers right.
  for (size_t at = twice.find("n.xml"); at != std::string::npos; at = twice.find("n.xml", at)) twice[at] = 'm';
  std::string escape = MakeZip({{"E[2J.xml", "<a/>"}});  // then the E becomes ESC in both headers
  for (size_t at = escape.find("E[2J"); at != std::string::npos; at = escape.find("E[2J", at)) escape[at] = '\x1b';
  // The 3 MB of spaces deflate to a few KB, a ratio that no ordinary map text reaches. In the last
  // case the path holds a backslash and the characters x1B, not the control character itself.
  const struct {
    const char* name;
    const char* file;
    std::string bytes;
    const char* message;
    const char* where;  // after the folder
  } cases[] = {
      {"an empty .zip", "a.zip", "", "ZIP ファイルとして読めません (空のファイルです)", "a.zip"},
      {"junk named .zip", "a.zip", "hello", "ZIP ファイルとして読めません (", "a.zip"},
      {"junk before an archive", "a.zip", "junk" + MakeZip({{"m.xml", map}}), "ZIP ファイルとして読めません (", "a.zip"},
      {"a name twice", "a.zip", twice, "ZIP ファイルとして読めません (同じ名前のファイルが二つあります)", "a.zip"},
      {"an empty inner ZIP", "a.zip", MakeZip({{"in.zip", "", true}}), "ZIP ファイルとして読めません (空のファイルです)",
       "a.zip/in.zip"},
      {"a member that inflates a thousandfold", "a.zip", MakeZip({{"m.xml", std::string(3 << 20, ' ')}}),
       "倍) になります: 地図XMLはこれほど縮みません", "a.zip/m.xml"},
      {"UTF-16", "a.zip", MakeZip({{"m.xml", utf16}}), "UTF-8 ではありません (UTF-16)", "a.zip/m.xml"},
      {"a bare UTF-16 file", "m.xml", utf16, "UTF-8 ではありません (UTF-16)", "m.xml"},
      {"an escape in a name", "a.zip", escape, "地図XMLではありません", "a.zip/\\x1B[2J.xml"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.File(c.file);
    WriteFileBytes(path, c.bytes);
    // The first round reads the input and the second only lists its documents; both must refuse it
    // with the same message and path.
    for (int list = 0; list < 2; ++list) {
      // Made anew for each round, so nothing left by a failed read reaches the next.
      SurveyStores stores;
      NullUi ui;
      try {
        if (list) {
          ListMapDocuments(Env::Default(), path);
        } else {
          ReadInputFile(Env::Default(), path, stores, ui, nullptr, InputOptions());
        }
        ADD_FAILURE() << c.name << ": no error";
      } catch (const ConvError& e) {
        EXPECT_NE(e.message().find(c.message), std::string::npos) << c.name << ": " << e.what();
        EXPECT_EQ(e.path(), dir.File(c.where)) << c.name;
        for (const char ch : std::string(e.what())) EXPECT_FALSE(ch == '\x1b') << c.name;
        // Japanese through and through: no text of libzip's.
        EXPECT_EQ(e.message().find("Zip"), std::string::npos) << c.name << ": " << e.what();
        EXPECT_EQ(e.message().find("zip"), std::string::npos) << c.name << ": " << e.what();
      }
    }
  }
}

}  // namespace
}  // namespace sima2mif
