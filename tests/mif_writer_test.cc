/*
 * Checks how survey stores become MIF and MID tables: the coordinate text, the directory taken
 * from an output path, the bytes of the six files, the templates, and what a failed write leaves
 * behind. WriterFixture fills the stores, its Write runs the writer into a temporary directory,
 * and Out reads a table back as bytes. Expected contents are written here in UTF-8 and put through
 * Sjis, since the tables are Shift_JIS, while the file names are used as they stand.
 * WriterFailureTest adds old files to the same fixture, so that a test can show that a failed
 * write replaced none of them.
 */
#include "mif/mif_templates.h"
#include "mif/mif_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/numbers.h"
#include "core/stores.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

namespace fs = std::filesystem;

// The display form computed the way a C library prints it, as an oracle.
std::string PrintfCoord(int32_t v) {
  char buf[64];
  // Width 13 pads with blanks, which are trimmed below; the longest value, -2147483.648, has 12
  // characters. A double holds an int32_t divided by 1000 closely enough for rounding to three
  // decimals to give the exact digits.
  std::snprintf(buf, sizeof buf, "%13.3f", static_cast<double>(v) / 1000.0);
  std::string s(buf);
  size_t a = s.find_first_not_of(' ');
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

TEST(FormatCoordTest, ExactThreeDecimalsFromTheInteger) {
  // Values smaller than 1000 need leading zeros, and -12 must keep its sign although its whole
  // part is zero. INT32_MIN has no positive counterpart in 32 bits, so a formatter that simply
  // negated it would overflow.
  const struct {
    int32_t v;
    const char* text;
  } cases[] = {
      {0, "0.000"},        {-12, "-0.012"},          {1000, "1.000"},
      {1, "0.001"},        {-1, "-0.001"},           {-999, "-0.999"},
      {-1000, "-1.000"},   {10, "0.010"},            {100, "0.100"},
      {1078144, "1078.144"}, {-140000000, "-140000.000"},
      {INT32_MAX, "2147483.647"}, {INT32_MIN, "-2147483.648"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CoordText(c.v), c.text) << c.v;
  }
  // Every change in the number of digits, on both sides of zero.
  for (int64_t p = 1; p <= 2147483647; p *= 10) {
    for (int64_t v : {p - 1, p, p + 1, -p + 1, -p, -p - 1}) {
      if (v < INT32_MIN || v > INT32_MAX) continue;
      ASSERT_EQ(CoordText(static_cast<int32_t>(v)), PrintfCoord(static_cast<int32_t>(v))) << v;
    }
  }
  // Agrees with the C library across magnitudes and signs.
  uint32_t x = 12345;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1103515245u + 12345u;
    // The right shift keeps the sign and drops i % 31 bits, so the values go from full size down
    // to the range -2 to 1 at a shift of 30.
    int32_t v = static_cast<int32_t>(x) >> (i % 31);
    ASSERT_EQ(CoordText(v), PrintfCoord(v)) << v;
  }
}

TEST(OutputDirectoryTest, NativePathsCutAtTheLastSlash) {
  // The result keeps its final slash, so a file name can be appended to it directly.
  EXPECT_EQ(OutputDirectory("/data/out/result.mif"), "/data/out/");
  EXPECT_EQ(OutputDirectory("out/"), "out/");
  EXPECT_EQ(OutputDirectory("./x"), "./");
  EXPECT_EQ(OutputDirectory("/x"), "/");
  EXPECT_EQ(OutputDirectory("/表/ソ/結果.mif"), "/表/ソ/");
  // Shift_JIS bytes are no trouble either: a trail byte is never 0x2F.
  EXPECT_EQ(OutputDirectory(Sjis("表ソ/") + "a"), Sjis("表ソ/"));
  // Without a slash there is no directory to write to, and a drive letter does not count as one
  // here. The error carries the path just as it was given, even when that is empty.
  for (const char* bad : {"", "result.mif", "C:result.mif"}) {
    try {
      OutputDirectory(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const ConvError& e) {
      EXPECT_EQ(e.path(), bad);
      EXPECT_NE(e.message().find("出力先"), std::string::npos) << e.what();
    }
  }
}

TEST(OutputDirectoryTest, WindowsPathsRespectShiftJisTrailBytes) {
  EXPECT_EQ(DosDirectoryPart("C:\\data\\result.mif"), "C:\\data\\");
  // A drive without a backslash gains one. With neither drive nor backslash the result is empty,
  // where OutputDirectory throws.
  EXPECT_EQ(DosDirectoryPart("C:result.mif"), "C:\\");
  EXPECT_EQ(DosDirectoryPart("result.mif"), "");
  EXPECT_EQ(DosDirectoryPart(""), "");
  // 表 is 0x95 0x5C and ソ 0x83 0x5C: neither ends the directory.
  std::string hyo = Sjis("表");
  // Makes sure that the helper yields the bytes the next cases rest on; 0x5C is also the code of
  // the backslash.
  ASSERT_EQ(hyo, "\x95\x5C");
  EXPECT_EQ(DosDirectoryPart("C:\\" + hyo + "\\a.mif"), "C:\\" + hyo + "\\");
  EXPECT_EQ(DosDirectoryPart("C:\\" + Sjis("ソ") + "a.mif"), "C:\\");
  // The path ends in 0x5C, the second byte of 表. A bytewise search from the end would stop there
  // and return the whole path, while the real separator is the one after x.
  EXPECT_EQ(DosDirectoryPart("D:\\x\\" + hyo), "D:\\x\\");
}

// The stores of one small survey, filled the way the reader fills them.
class WriterFixture : public ::testing::Test {
 protected:
  WriterFixture() = default;

  void AddFTen(const std::string& name, int32_t x, int32_t y) {
    TFTenRec r;
    // The name goes into the pool first, because that call fills in the offset and length the
    // record carries into the store.
    stores.ften.Pool().PoolAppend(name, &r.NameOfs, &r.NameLen);
    r.X = x;
    r.Y = y;
    stores.ften.AddFTen(r);
  }
  void AddZTen(const std::string& name, int32_t x, int32_t y) {
    TZTenRec r;
    r.X = x;
    r.Y = y;
    stores.zten.AddZTen(r, name);
  }
  void AddFude(const std::string& name, const std::vector<TFudeVtxRec>& ring,
               int32_t label_x, int32_t label_y) {
    int32_t p = 0;
    stores.fude.AddFude(name, &p);
    // An ASSERT in a helper leaves only the helper. The test itself goes on, with the failure
    // recorded.
    for (const TFudeVtxRec& v : ring) ASSERT_TRUE(stores.fude_vtx.AddFudeVtx(p, v));
    // Fetched after the vertices were added, so that putting the record back cannot undo anything
    // that adding them changed in it.
    TFudeRec r = stores.fude.Get(p);
    r.LabelX = label_x;
    r.LabelY = label_y;
    ASSERT_TRUE(stores.fude.PutFude(p, r));
  }

  // The output path lends only its directory; the tables take the three names that follow it, for
  // parcels, boundary points and control points. Empty params stand for a plane without a
  // projection. The templates are loaded anew at each call, so a test may change them between two
  // writes.
  void Write(const std::string& params = "8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0") {
    WriteMif(Env::Default(), stores, dir.File("result.mif"), "調査後", "筆界点", "図根点",
             LoadMifTemplates(Env::Default(), exe_path()),
             [params] { return params; });
  }
  // No program has to exist at this path. It is the stem of the template names, as in
  // bin/sima2mif.Ft1.
  std::string exe_path() const { return dir.File("bin/sima2mif"); }
  void PutTemplate(const std::string& ext, const std::string& bytes) {
    // The bin folder comes into being with the first template, so a test that puts none does not
    // find it in Listing.
    fs::create_directories(dir.File("bin"));
    WriteFileBytes(exe_path() + ext, bytes);
  }
  std::string Out(const std::string& name) { return ReadFileBytes(dir.File(name)); }
  // The folder's names but the output set's record of its members.
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      if (e.path().filename() != ".sima2mif.set") names.insert(e.path().filename());
    }
    return names;
  }

  RecordingUi ui;
  SurveyStores stores;
  TempDir dir;
};

// The uneven details belong to the expected bytes: Version 450 where the other two tables have
// 300, a single blank before 測量方式, and an empty line after Data. Tidying them here makes the
// comparison fail.
const char kFTenHeader[] =
    "Version 450\r\n"
    "Charset \"WindowsJapanese\"\r\n"
    "Delimiter \",\"\r\n"
    "CoordSys Earth Projection 8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0"
    " Bounds (-140000.0, -140000.0) (140000.0, 140000.0)\r\n"
    "Columns 12\r\n"
    "  ID Integer\r\n"
    "  筆界点名称 Char(20)\r\n"
    "  X座標 Decimal(15, 3)\r\n"
    "  Y座標 Decimal(15, 3)\r\n"
    "  標高 Decimal(10, 3)\r\n"
    "  筆界点区分 Integer\r\n"
    "  標識区分 Integer\r\n"
    "  材質区分 Integer\r\n"
    "  測量年月 Char(6)\r\n"
    " 測量方式 Integer\r\n"
    "  数値取得方法 Integer\r\n"
    "  図根点等の兼用 Date\r\n"
    "Data\r\n"
    "\r\n";

// Here it is the Charset line that starts with a blank. That too is compared byte for byte.
const char kZTenHeader[] =
    "Version 300\r\n"
    " Charset \"WindowsJapanese\"\r\n"
    "Delimiter \",\"\r\n"
    "CoordSys Earth Projection 8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0"
    " Bounds (-140000.0, -140000.0) (140000.0, 140000.0)\r\n"
    "Columns 12\r\n"
    "  ID Integer\r\n"
    "  図根点名称 Char(20)\r\n"
    "  正規化名称 Char(20)\r\n"
    "  X座標 Decimal(15, 3)\r\n"
    "  Y座標 Decimal(15, 3)\r\n"
    "  標高 Decimal(10, 3)\r\n"
    "  図根点種別 Integer\r\n"
    "  図根点の等級又は次数 Integer\r\n"
    "  標識区分 Integer\r\n"
    "  材質区分 Integer\r\n"
    "  測量年月 Char(6)\r\n"
    "  測定方式 Integer\r\n"
    "Data\r\n"
    "\r\n";

// The Index line lists columns by position: 2 and 3 are the two survey IDs, 4 and 6 the 大字 and 小字
// codes, and 8 the 地番. Moving a column means renumbering it.
const char kFudeHeader[] =
    "Version 300\r\n"
    "Charset \"WindowsJapanese\"\r\n"
    "Delimiter \",\"\r\n"
    "Index 2,3,4,6,8\r\n"
    "CoordSys Earth Projection 8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0"
    " Bounds (-140000.0, -140000.0) (140000.0, 140000.0)\r\n"
    "Columns 18\r\n"
    "  ID Integer\r\n"
    "  調査前ID Integer\r\n"
    "  調査後ID Integer\r\n"
    "  大字コード Integer\r\n"
    "  大字名 Char(20)\r\n"
    "  小字コード Integer\r\n"
    "  小字名 Char(20)\r\n"
    "  地番 Char(20)\r\n"
    "  地目コード Integer\r\n"
    "  地目名 Char(20)\r\n"
    "  縮尺 Char(20)\r\n"
    "  属性フラグ Integer\r\n"
    "  備考 Char(50)\r\n"
    "  作業フラグ Integer\r\n"
    "  地積 Float\r\n"
    "  所有者コード Char(15)\r\n"
    "  所有者氏名 Char(52)\r\n"
    "  所有者住所 Char(100)\r\n"
    "Data\r\n"
    "\r\n";

TEST_F(WriterFixture, SixFilesByteForByte) {
  AddFTen(Sjis("境界杭1"), 1000739, 1078144);
  AddFTen("", -12, 0);
  // A quote, a comma and a character whose second byte is 0x5C in one name, together with both
  // ends of the int32_t range.
  AddFTen(Sjis("a\"b,c表"), INT32_MIN, INT32_MAX);
  AddZTen("T.1", -140000000, 5);
  // An L-shaped parcel closed on its first vertex.
  AddFude(Sjis("848-1"),
          {{0, 0}, {2000, 0}, {2000, 1000}, {1000, 1000}, {1000, 2000}, {0, 2000}, {0, 0}},
          500, 1000);
  AddFude(Sjis("\"畑\""), {{1, 1}, {-5, 1}, {1, -5}, {1, 1}}, -1, -1);
  Write();

  EXPECT_EQ(Out("筆界点.MIF"), Sjis(std::string(kFTenHeader) +
                                   "Point 1000.739 1078.144\r\n"
                                   "    Symbol (\"Hitsukai.bmp\",0,8,0)\r\n"
                                   "Point -0.012 0.000\r\n"
                                   "    Symbol (\"Hitsukai.bmp\",0,8,0)\r\n"
                                   "Point -2147483.648 2147483.647\r\n"
                                   "    Symbol (\"Hitsukai.bmp\",0,8,0)\r\n"));
  // A quote inside a name is doubled and a comma stays as it is between the quotes. The comma at
  // the end of each row leaves the twelfth column, a Date, empty.
  EXPECT_EQ(Out("筆界点.MID"), Sjis("1,\"境界杭1\",1000.739,1078.144,0.000,0,0,0,\"\",0,0,\r\n"
                                   "2,\"\",-0.012,0.000,0.000,0,0,0,\"\",0,0,\r\n"
                                   "3,\"a\"\"b,c表\",-2147483.648,2147483.647,0.000,0,0,0,\"\",0,0,\r\n"));
  EXPECT_EQ(Out("図根点.MIF"), Sjis(std::string(kZTenHeader) +
                                   "Point -140000.000 0.005\r\n"
                                   "    Symbol (\"Zukon.bmp\",255,10,0)\r\n"));
  // The one name the store holds fills both 図根点名称 and 正規化名称.
  EXPECT_EQ(Out("図根点.MID"), Sjis("1,\"T.1\",\"T.1\",-140000.000,0.005,0.000,0,0,0,0,\"\",0\r\n"));
  // The vertex count includes the closing vertex, so the L with its six corners is written as 7
  // and the triangle as 4.
  EXPECT_EQ(Out("調査後.MIF"), Sjis(std::string(kFudeHeader) +
                                   "Region  1\r\n"
                                   "   7\r\n"
                                   "0.000 0.000\r\n"
                                   "2.000 0.000\r\n"
                                   "2.000 1.000\r\n"
                                   "1.000 1.000\r\n"
                                   "1.000 2.000\r\n"
                                   "0.000 2.000\r\n"
                                   "0.000 0.000\r\n"
                                   "    Pen (1,2,0)\r\n"
                                   "    Brush (2,16777215,16777215)\r\n"
                                   "    Center 0.500 1.000\r\n"
                                   "Region  1\r\n"
                                   "   4\r\n"
                                   "0.001 0.001\r\n"
                                   "-0.005 0.001\r\n"
                                   "0.001 -0.005\r\n"
                                   "0.001 0.001\r\n"
                                   "    Pen (1,2,0)\r\n"
                                   "    Brush (2,16777215,16777215)\r\n"
                                   "    Center -0.001 -0.001\r\n"));
  // Columns without a value differ by kind: the two survey IDs and the three codes stay empty,
  // text columns get a pair of quotes, and the two flags and 地積 get 0.
  EXPECT_EQ(Out("調査後.MID"),
            Sjis("1,,,,\"\",,\"\",\"848-1\",,\"\",\"\",0,\"\",0,0,\"\",\"\",\"\"\r\n"
                 "2,,,,\"\",,\"\",\"\"\"畑\"\"\",,\"\",\"\",0,\"\",0,0,\"\",\"\",\"\"\r\n"));
  // Only the six tables: no temporary and no file of the output path's name.
  EXPECT_EQ(Listing(), (std::set<std::string>{"筆界点.MIF", "筆界点.MID", "図根点.MIF",
                                              "図根点.MID", "調査後.MIF", "調査後.MID"}));
  struct stat st;
  ASSERT_EQ(::stat(dir.File("調査後.MID").c_str(), &st), 0);
  // The mask can only be read by setting it, so it is put back at once. The tables must get the
  // mode of any newly created file, for example 0644 under a mask of 022, and not the narrower
  // mode a temporary file may have.
  mode_t mask = ::umask(022);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(WriterFixture, EmptyStoresAndEmptyCoordSys) {
  Write("");
  std::string ften = Out("筆界点.MIF");
  EXPECT_NE(ften.find("\r\nCoordSys NonEarth Units \"m\" Bounds (-140000.0, -140000.0)"
                      " (140000.0, 140000.0)\r\nColumns 12\r\n"),
            std::string::npos);
  // These eight bytes are Data, its CR LF and the empty line, so nothing may follow the header
  // when there are no records.
  EXPECT_EQ(ften.substr(ften.size() - 8), "Data\r\n\r\n");
  EXPECT_EQ(Out("図根点.MIF").substr(Out("図根点.MIF").size() - 8), "Data\r\n\r\n");
  EXPECT_EQ(Out("調査後.MIF").substr(Out("調査後.MIF").size() - 8), "Data\r\n\r\n");
  for (const char* mid : {"筆界点.MID", "図根点.MID", "調査後.MID"}) {
    // Checked apart from the contents, so that an empty table is told from a missing one.
    EXPECT_TRUE(fs::exists(dir.File(mid))) << mid;
    EXPECT_EQ(Out(mid), "") << mid;
  }
}

TEST_F(WriterFixture, CoordSysIsAskedForEachHeader) {
  int calls = 0;
  WriteMif(Env::Default(), stores, dir.File("x"), "P", "B", "C", LoadMifTemplates(Env::Default(),
           exe_path()),
           [&calls] { return "p" + std::to_string(++calls); });
  // One call for each MIF header, in the order boundary points, control points, parcels. That is
  // not the order of the name arguments, where the parcels come first.
  EXPECT_EQ(calls, 3);
  EXPECT_NE(Out("B.MIF").find("Projection p1 Bounds"), std::string::npos);
  EXPECT_NE(Out("C.MIF").find("Projection p2 Bounds"), std::string::npos);
  EXPECT_NE(Out("P.MIF").find("Projection p3 Bounds"), std::string::npos);
  // Empty for one header only: that one is a local plane, the others keep
  // their projection.
  calls = 0;
  // The second call returns an empty string, so C becomes the local plane while B has p1 and P has
  // p3.
  WriteMif(Env::Default(), stores, dir.File("x"), "P", "B", "C", LoadMifTemplates(Env::Default(),
           exe_path()),
           [&calls] { return ++calls == 2 ? std::string() : "p" + std::to_string(calls); });
  EXPECT_NE(Out("B.MIF").find("\r\nCoordSys Earth Projection p1 Bounds"), std::string::npos);
  EXPECT_NE(Out("C.MIF").find("\r\nCoordSys NonEarth Units \"m\" Bounds (-140000.0"),
            std::string::npos);
  EXPECT_NE(Out("P.MIF").find("\r\nCoordSys Earth Projection p3 Bounds"), std::string::npos);
}

TEST_F(WriterFixture, VertexCountIsRightAlignedInFourCharacters) {
  std::vector<TFudeVtxRec> big;
  // 12,344 vertices and the closing one make 12,345, a digit more than the four places. The number
  // must then be written in full and not cut.
  for (int32_t i = 0; i < 12344; ++i) big.push_back({i, i % 7});
  big.push_back(big.front());
  AddFude("big", big, 0, 0);
  // 999 copies of one point: the ring is written as it is stored, with repeated vertices left in,
  // and its count gets one blank in front.
  std::vector<TFudeVtxRec> mid(999, TFudeVtxRec{1, 2});
  AddFude("mid", mid, 0, 0);
  Write();
  std::string mif = Out("調査後.MIF");
  EXPECT_NE(mif.find("Data\r\n\r\nRegion  1\r\n12345\r\n0.000 0.000\r\n0.001 0.001\r\n"),
            std::string::npos);
  EXPECT_NE(mif.find("    Center 0.000 0.000\r\nRegion  1\r\n 999\r\n0.001 0.002\r\n"),
            std::string::npos);
}

TEST_F(WriterFixture, TemplatesReplaceStylesAndColumnBlocks) {
  AddFTen("a", 1, 2);
  AddZTen("b", 3, 4);
  AddFude("c", {{0, 0}, {1, 0}, {0, 1}, {0, 0}}, 0, 0);
  // An empty template still counts as present: it blanks the line or block it stands for and does
  // not bring back the default.
  PutTemplate(".Ft2", "");                                        // empty: blank symbol
  PutTemplate(".Zt2", "  Symbol (35,0,12) \r\nignored\r\n");       // first line verbatim
  PutTemplate(".Fu2", "Pen (2,2,255)");                           // one line: no brush
  PutTemplate(".Ft1", Sjis("Columns 2\r\n  ID Integer\r\n  名前 Char(61)"));  // no last CR LF
  PutTemplate(".Zt1", "Columns 1\r\n  ID Integer\r\n\r\n");       // keeps its empty line
  PutTemplate(".Fu1", "");                                        // no columns at all
  Write("");

  // The column block came without a final CR LF, and Data must still start on a line of its own.
  // The symbol line keeps only the four blanks of its indent.
  EXPECT_EQ(Out("筆界点.MIF"),
            Sjis("Version 450\r\nCharset \"WindowsJapanese\"\r\nDelimiter \",\"\r\n"
                 "CoordSys NonEarth Units \"m\" Bounds (-140000.0, -140000.0) (140000.0, 140000.0)\r\n"
                 "Columns 2\r\n  ID Integer\r\n  名前 Char(61)\r\nData\r\n\r\n"
                 "Point 0.001 0.002\r\n    \r\n"));
  std::string zten = Out("図根点.MIF");
  EXPECT_NE(zten.find("Columns 1\r\n  ID Integer\r\n\r\nData\r\n\r\n"), std::string::npos);
  // Six blanks: four of the writer's indent and two of the template's own. The blank at the end of
  // the template line is kept as well.
  EXPECT_NE(zten.find("Point 0.003 0.004\r\n      Symbol (35,0,12) \r\n"), std::string::npos);
  std::string fude = Out("調査後.MIF");
  // With an empty column block, Data follows the Bounds line directly.
  EXPECT_NE(fude.find("(140000.0, 140000.0)\r\nData\r\n\r\n"), std::string::npos);
  // The template has a pen line only, so the brush line remains as bare indent and does not fall
  // back to the default brush.
  EXPECT_NE(fude.find("0.000 0.000\r\n    Pen (2,2,255)\r\n    \r\n    Center 0.000 0.000\r\n"),
            std::string::npos);
  // A template changes nothing in the rows.
  EXPECT_EQ(Out("筆界点.MID"), "1,\"a\",0.001,0.002,0.000,0,0,0,\"\",0,0,\r\n");

  // Templates are read at every call: removing them restores the defaults.
  for (const char* ext : {".Ft1", ".Ft2", ".Zt1", ".Zt2", ".Fu1", ".Fu2"}) {
    fs::remove(exe_path() + ext);
  }
  Write("");
  EXPECT_NE(Out("筆界点.MIF").find("Columns 12\r\n"), std::string::npos);
  EXPECT_NE(Out("調査後.MIF").find("    Pen (1,2,0)\r\n    Brush (2,16777215,16777215)\r\n"),
            std::string::npos);
}

TEST_F(WriterFixture, TemplateThatIsADirectoryCountsAsMissing) {
  AddFTen("a", 1, 2);
  // create_directories also makes the bin folder above it. Unlike an empty template file, a
  // directory of that name must leave the built-in symbol and columns in place.
  fs::create_directories(exe_path() + ".Ft2");
  fs::create_directories(exe_path() + ".Ft1");
  Write();
  EXPECT_EQ(Out("筆界点.MIF"), Sjis(std::string(kFTenHeader) +
                                   "Point 0.001 0.002\r\n"
                                   "    Symbol (\"Hitsukai.bmp\",0,8,0)\r\n"));
}

TEST_F(WriterFixture, DirectoryWithDoubleByteNamesAndExistingFilesReplaced) {
  fs::create_directories(dir.File("表ソ"));
  // An older table under one of the output names, which the write has to replace.
  WriteFileBytes(dir.File("表ソ/筆界点.MIF"), "old");
  AddFTen("a", 1, 2);
  WriteMif(Env::Default(), stores, dir.File("表ソ/出力.mif"), "調査後", "筆界点", "図根点",
           LoadMifTemplates(Env::Default(), exe_path()),
           [] { return std::string(); });
  EXPECT_NE(ReadFileBytes(dir.File("表ソ/筆界点.MIF")).find("Point 0.001 0.002\r\n"),
            std::string::npos);
  EXPECT_EQ(ReadFileBytes(dir.File("表ソ/筆界点.MID")), "1,\"a\",0.001,0.002,0.000,0,0,0,\"\",0,0,\r\n");
  // The last part of the output path serves only to find the directory and is never created.
  EXPECT_FALSE(fs::exists(dir.File("表ソ/出力.mif")));
  // The old file went away with no trace: only the six tables are left,
  // and the set's record of them.
  size_t entries = 0;
  for (auto it = fs::directory_iterator(dir.File("表ソ")); it != fs::directory_iterator(); ++it) {
    ++entries;
  }
  EXPECT_EQ(entries, 7u);
}

// Failures leave the earlier files as they were and no temporary behind.
class WriterFailureTest : public WriterFixture {
 protected:
  // sub is put directly before each name, so it has to end with a slash.
  void PutOldFiles(const std::string& sub) {
    for (const char* name : kNames) WriteFileBytes(dir.File(sub + name), std::string("old ") + name);
  }
  void ExpectOldFilesOnly(const std::string& sub) {
    std::set<std::string> names;
    // Unlike Listing, this leaves nothing out: after a failure the set's record must be absent
    // too, as must any temporary file.
    for (const auto& e : fs::directory_iterator(dir.File(sub))) names.insert(e.path().filename());
    EXPECT_EQ(names, std::set<std::string>(std::begin(kNames), std::end(kNames)));
    for (const char* name : kNames) {
      EXPECT_EQ(ReadFileBytes(dir.File(sub + name)), std::string("old ") + name);
    }
  }
  static constexpr const char* kNames[] = {"筆界点.MIF", "筆界点.MID", "図根点.MIF",
                                           "図根点.MID", "調査後.MIF", "調査後.MID"};
};

TEST_F(WriterFailureTest, MissingOrBlockedDirectoriesNameThePathAndReason) {
  AddFTen("a", 1, 2);
  WriteFileBytes(dir.File("plain"), "x");
  // A directory that does not exist and a plain file where a directory should be. The error names
  // the directory part and not the whole output path.
  const struct {
    std::string out_path;
    std::string reported;
    int err;
  } cases[] = {
      {dir.File("missing/result.mif"), dir.File("missing/"), ENOENT},
      {dir.File("plain/result.mif"), dir.File("plain/"), ENOTDIR},
  };
  for (const auto& c : cases) {
    try {
      WriteMif(Env::Default(), stores, c.out_path, "P", "B", "C", LoadMifTemplates(Env::Default(),
               exe_path()), [] { return std::string(); });
      ADD_FAILURE() << "no error for " << c.out_path;
    } catch (const ConvError& e) {
      EXPECT_EQ(e.path(), c.reported);
      EXPECT_NE(e.message().find(SystemReason(c.err)), std::string::npos) << e.what();
    }
  }
  // Neither failure may leave anything behind, and the missing directory must not have been
  // created on the way.
  EXPECT_EQ(Listing(), std::set<std::string>{"plain"});
}

TEST_F(WriterFailureTest, ADirectoryInTheWayOfTheLastFileStopsBeforeAnyWrite) {
  fs::create_directories(dir.File("out"));
  PutOldFiles("out/");
  // The directory takes the name of the last table, so a writer that replaced its files one by one
  // would have changed the other five before it met the obstacle.
  fs::remove(dir.File("out/調査後.MID"));
  fs::create_directories(dir.File("out/調査後.MID"));
  AddFTen("a", 1, 2);
  try {
    WriteMif(Env::Default(), stores, dir.File("out/r.mif"), "調査後", "筆界点", "図根点",
             LoadMifTemplates(Env::Default(), exe_path()),
             [] { return std::string(); });
    ADD_FAILURE() << "no error";
  } catch (const ConvError& e) {
    EXPECT_EQ(e.path(), dir.File("out/調査後.MID"));
    EXPECT_NE(e.message().find(SystemReason(EISDIR)), std::string::npos) << e.what();
  }
  for (const char* name : {"筆界点.MIF", "筆界点.MID", "図根点.MIF", "図根点.MID", "調査後.MIF"}) {
    EXPECT_EQ(ReadFileBytes(dir.File(std::string("out/") + name)), std::string("old ") + name);
  }
  size_t entries = 0;
  for (auto it = fs::directory_iterator(dir.File("out")); it != fs::directory_iterator(); ++it) ++entries;
  // The five old tables and the directory: no temporary file and no record of the set.
  EXPECT_EQ(entries, 6u);
}

// Lowers the file size limit for the life of the object, as a full disk would
// stop a write part-way.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default SIGXFSZ ends the process. Once it is ignored, a write past the limit fails with
    // EFBIG, which the writer can report.
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Starts from the old limits so that only the soft one changes. A lowered hard limit could not
    // be raised again without privileges.
    struct rlimit lim = old_;
    lim.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  // The limit is lifted before the old handler comes back, so the default action cannot strike
  // while the low limit is still in force.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  struct rlimit old_;
  sighandler_t old_handler_;
};

TEST_F(WriterFailureTest, AWriteFailingInTheLastTableReplacesNothing) {
  fs::create_directories(dir.File("out"));
  PutOldFiles("out/");
  AddFTen("a", 1, 2);
  AddZTen("b", 3, 4);
  std::vector<TFudeVtxRec> ring;
  // Each vertex line takes at least 13 bytes, as in 0.000 0.000 with its CR LF, so this ring needs
  // more than 2.6 million bytes. The two point tables stay far below the limit.
  for (int32_t i = 0; i < 200000; ++i) ring.push_back({i, -i});
  AddFude("big", ring, 0, 0);
  try {
    // Declared inside the try, so that leaving the block restores the limit before the handler and
    // the checks after it run.
    FileSizeLimit limit(64 * 1024);
    WriteMif(Env::Default(), stores, dir.File("out/r.mif"), "調査後", "筆界点", "図根点",
             LoadMifTemplates(Env::Default(), exe_path()),
             [] { return std::string(); });
    ADD_FAILURE() << "no error";
  } catch (const ConvError& e) {
    // The first four tables fitted within the limit by then, and their old versions must still be
    // in place, as the check below requires.
    EXPECT_EQ(e.path(), dir.File("out/調査後.MIF"));
    EXPECT_NE(e.message().find(SystemReason(EFBIG)), std::string::npos) << e.what();
  }
  ExpectOldFilesOnly("out/");
}

}  // namespace
}  // namespace sima2mif
