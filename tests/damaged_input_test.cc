// Damaged and hostile SIMA files, converted end to end with RunConversion
// into a directory that already holds tables of the same names. Each case
// either fails with a Japanese error that names the file and the line, and
// then the old tables are untouched and nothing else appears; or it gives
// a defined result, checked in the tables written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "run/conversion.h"
#include "core/errors.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class DamagedInputTest : public ::testing::Test {
 protected:
  DamagedInputTest()
      : ctx{stores, ui, Env::Default(), dir.File("bin/sima2mif"), std::string("8, 152, 7")} {
    fs::create_directories(dir.File("out"));
  }

  // Earlier tables of the same names, which a failed run must leave alone.
  void PlantOldTables() {
    for (const char* t : kDefaultTableFiles) WriteFileBytes(dir.File("out/") + t, std::string("old ") + t);
  }

  void Convert(const std::string& in_path) {
    RunConversion(ctx, in_path, dir.File("out/x.mif"), "調査後", "筆界点", "図根点");
  }

  // Runs a conversion of `in_path` that must fail on `line` with a message
  // holding `part`, leaving the output directory exactly as it was.
  void ExpectFailure(const std::string& in_path, long line, const std::string& part,
                     const std::string& label) {
    PlantOldTables();
    const auto before = SnapshotDir(dir.File("out"));
    try {
      Convert(in_path);
      ADD_FAILURE() << label << ": converted without an error";
    } catch (const ConvError& e) {
      EXPECT_EQ(e.path(), in_path) << label;
      EXPECT_EQ(e.line(), line) << label << ": " << e.what();
      EXPECT_NE(e.message().find(part), std::string::npos) << label << ": " << e.what();
    }
    EXPECT_TRUE(ui.messages.empty()) << label << ": completion shown after an error";
    EXPECT_EQ(SnapshotDir(dir.File("out")), before) << label << ": output directory changed";
  }

  std::string Table(const std::string& name) { return ReadFileBytes(dir.File("out/" + name)); }

  RecordingUi ui;
  SurveyStores stores;
  TempDir dir;
  ConversionContext ctx;
};

// A control-point row of 図根点.MID.
std::string ZRow(int id, const std::string& name, const std::string& x, const std::string& y) {
  return std::to_string(id) + ",\"" + name + "\",\"" + name + "\"," + x + "," + y +
         ",0.000,0,0,0,0,\"\",0\r\n";
}

struct Failing {
  const char* label;
  std::string sima;
  long line;
  std::string part;  // of the message
};

TEST_F(DamagedInputTest, MalformedFilesFailOnTheirLineAndWriteNothing) {
  const std::string big_number(50'000'000, '7');
  const std::vector<Failing> cases = {
      {"NUL inside a number", "A01,1,a,1\0.5,0\r\n"s, 1, "X座標 \"1\\x00.5\""},
      {"point number 0", "A01,0,a,0,0\r\n", 1, "点番号 0 は範囲外です"},
      {"point number -1", "A00,\r\nA01,-1,a,0,0\r\n", 2, "点番号 -1 は範囲外です"},
      {"point number 1000000", "A01,1000000,a,0,0\r\n", 1, "点番号 1000000 は範囲外です"},
      {"point number 99999999999", "A01,99999999999,a,0,0\r\n", 1, "\"99999999999\" は範囲外です"},
      {"point number $FFFFFFFF", "A01,1,a,0,0\r\nB01,$FFFFFFFF\r\n", 2, "\"$FFFFFFFF\" は範囲外です"},
      {"coordinate 1e300", "A01,1,a,1e300,0\r\n", 1, "X座標 \"1e300\" は大きすぎます"},
      {"coordinate -1e300", "A01,1,a,0,-1e300\r\n", 1, "Y座標 \"-1e300\" は大きすぎます"},
      {"coordinate nan", "A01,1,a,nan,0\r\n", 1, "X座標 \"nan\" は数値ではない"},
      {"coordinate inf", "A01,1,a,0,inf\r\n", 1, "Y座標 \"inf\" は数値ではない"},
      {"exponent beyond a double", "A01,1,a,1e99999,0\r\n", 1, "X座標 \"1e99999\""},
      {"exponent too long to count", "A01,1,a,0,0,1e999999999999999999999\r\n", 1, "標高"},
      {"B01 before any A01", "D00,1,p,1\r\nB01,5\r\n", 2, "点番号 5 は、それより前の A01 行で定義されていません"},
      {"a 50 MB number without a line end", "A01,1,a," + big_number, 1, "X座標 \"7777"},
  };
  for (const Failing& c : cases) {
    const std::string in = dir.File("in.sim");
    WriteFileBytes(in, c.sima);
    ExpectFailure(in, c.line, c.part, c.label);
  }
}

TEST_F(DamagedInputTest, InputsThatCannotBeReadFailAndWriteNothing) {
  // A path through a regular file used as a directory cannot be opened,
  // whoever runs the test (root reads files whatever their mode).
  WriteFileBytes(dir.File("plain.sim"), "A01,1,a,0,0\r\n");
  ExpectFailure(dir.File("plain.sim/in.sim"), 0, "入力ファイルを開けません", "ENOTDIR");
  ExpectFailure(dir.File("out"), 0, "フォルダです", "a directory");
  ExpectFailure(dir.File("missing.sim"), 0, "見つかりません", "missing");
  if (geteuid() != 0) {
    WriteFileBytes(dir.File("locked.sim"), "A01,1,a,0,0\r\n");
    ASSERT_EQ(chmod(dir.File("locked.sim").c_str(), 0), 0);
    ExpectFailure(dir.File("locked.sim"), 0, "アクセスが拒否されました", "mode 000");
  }
  // A file that opens but fails when read: this process's own memory file,
  // whose offset 0 is never mapped (EIO). Its size is 0, but its beginning
  // is read all the same, to tell what kind of input it is.
  const std::string mem = dir.File("mem.sim");
  ASSERT_EQ(symlink("/proc/self/mem", mem.c_str()), 0);
  ExpectFailure(mem, 0, "入力ファイルを読めません", "read error");
  // An input without end and without a line end: the line limit stops it
  // before it takes all memory.
  const std::string endless = dir.File("endless.sim");
  ASSERT_EQ(symlink("/dev/zero", endless.c_str()), 0);
  ExpectFailure(endless, 1, "行が長すぎます", "endless input");
}

// A file of A01 lines for points 1..n at the given (SIMA X, SIMA Y) metres.
std::string Points(const std::vector<std::pair<int, int>>& xy) {
  std::string s;
  for (size_t i = 0; i < xy.size(); ++i) {
    s += "A01," + std::to_string(i + 1) + ",p," + std::to_string(xy[i].first) + "," +
         std::to_string(xy[i].second) + "\r\n";
  }
  return s;
}

TEST_F(DamagedInputTest, OddButReadableFilesGiveDefinedTables) {
  struct Readable {
    const char* label;
    std::string sima;
    std::function<void()> check;
  };
  const std::string name61(61, 'n');
  const std::string hyo = Sjis("表");
  const std::string utf8_name = "地番ソ";  // UTF-8 bytes, not CP932
  const std::vector<Readable> cases = {
      {"records without points or parcels: empty tables", "G00,01,x,\r\nA99,END\r\n", [&] {
         for (const char* t : {"筆界点.MID", "図根点.MID", "調査後.MID"}) EXPECT_EQ(Table(t), "") << t;
         EXPECT_NE(Table("調査後.MIF").find("Data\r\n\r\n"), std::string::npos);
       }},
      {"a Ctrl-Z after the header ends the input", "Z00,x\r\n\x1a" "A01,1,a,0,0\r\n",
       [&] { EXPECT_EQ(Table("図根点.MID"), ""); }},
      {"Ctrl-Z ends the input mid-line", "A01,1,a,1,2\x1a,garbage\r\nA01,2,b,0,0\r\n",
       [&] { EXPECT_EQ(Table("図根点.MID"), ZRow(1, "a", "2.000", "1.000")); }},
      {"a 50 MB name without a line end: cut to 61 bytes",
       "A01,1," + std::string(50'000'000, 'n') + ",1,2",
       [&] { EXPECT_EQ(Table("図根点.MID"), ZRow(1, name61, "2.000", "1.000")); }},
      {"NUL bytes in a name pass unchanged, NUL padding of a number is trimmed",
       "A01,1,a\0b,\0 1.5\0,2\0\r\n"s,
       [&] { EXPECT_EQ(Table("図根点.MID"), ZRow(1, "a\0b"s, "2.000", "1.500")); }},
      {"exponent below a double's range is zero", "A01,1,a,1e-99999,-0\r\n",
       [&] { EXPECT_EQ(Table("図根点.MID"), ZRow(1, "a", "0.000", "0.000")); }},
      {"D99 before any D00 has no effect", "D99\r\nA01,1,a,0,0\r\nD99,\r\n", [&] {
         EXPECT_EQ(Table("調査後.MID"), "");
         EXPECT_EQ(Table("図根点.MID"), ZRow(1, "a", "0.000", "0.000"));
       }},
      {"file cut in the middle of a double-byte name: the bytes as they are",
       "A01,1," + hyo + hyo.substr(0, 1),
       [&] { EXPECT_EQ(Table("図根点.MID"), ZRow(1, hyo + hyo.substr(0, 1), "0.000", "0.000")); }},
      {"a UTF-8 file's names are converted to CP932", "A01,1," + utf8_name + ",0,0\r\n",
       [&] { EXPECT_EQ(Table("図根点.MID"), ZRow(1, Sjis(utf8_name), "0.000", "0.000")); }},
      {"coordinates at the ends of the range",
       "A01,1,a,-2147483.648,2147483.647\r\nA01,2,b,2147483.647,-2147483.648\r\n"
       "A01,3,c,2147483.647,2147483.647\r\n"
       "D00,1,p,1\r\nB01,1\r\nB01,2\r\nB01,3\r\nD99\r\n",
       [&] {
         EXPECT_NE(Table("調査後.MIF").find("-2147483.648 2147483.647\r\n"), std::string::npos);
         EXPECT_NE(Table("調査後.MIF").find("    Center 1073741.823 -0.001\r\n"), std::string::npos)
             << Table("調査後.MIF");
       }},
  };
  for (const Readable& c : cases) {
    SCOPED_TRACE(c.label);
    PlantOldTables();
    ui.messages.clear();
    const std::string in = dir.File("in.sim");
    WriteFileBytes(in, c.sima);
    SurveyStores fresh;
    ConversionContext run{fresh, ui, Env::Default(), ctx.exe_path, ctx.coordsys_params};
    RunConversion(run, in, dir.File("out/x.mif"), "調査後", "筆界点", "図根点");
    EXPECT_EQ(ui.messages, std::vector<std::string>{"変換終了"});
    c.check();
    // The six tables and the check report.
    EXPECT_EQ(SnapshotDir(dir.File("out")).size(), 7u);
  }
}

TEST_F(DamagedInputTest, FilesWithoutAnySimaRecordAreRefused) {
  // No line begins with a record code (an upper-case letter and two
  // digits): converting would replace good tables by empty ones.
  const struct {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"only a Ctrl-Z", "\x1a"},
      {"blank lines", "\r\n\r\n  \r\n"},
      {"a program", "\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0\x10\x6d\0\0\r\n"
                    "\0\0\0\0@\0\0\0\0\0\0\0\xc8\x23\x02\0\0\0\0\0"s},
      {"a CSV file", "ID,点名,X,Y\r\n1,A01,0.000,0.000\r\n"},
      {"a MID file of an earlier run", "1,\"a\",0.000,0.000,0.000,0,0,0,\"\",0,0,\r\n"},
      {"a MIF file", "Version 300\r\nCharset \"WindowsJapanese\"\r\nData\r\n"},
      {"codes in lower case or with blanks", "a01,1,x,0,0\r\n A01,2,y,0,0\r\nA01 ,3,z,0,0\r\n"},
  };
  for (const auto& c : cases) {
    const std::string in = dir.File("in.sim");
    WriteFileBytes(in, c.bytes);
    stores.Rollback(SurveyStores::Mark{});
    ExpectFailure(in, 0, "SIMA ファイルではありません", c.label);
    EXPECT_EQ(stores.zten.ZTenCount() + stores.ften.FTenCount() + stores.fude.FudeCount(), 0)
        << c.label;
  }
}

TEST_F(DamagedInputTest, ParcelOfFortyThousandVerticesIsWrittenWhole) {
  std::string sima = Points({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  sima += "D00,1,big,1\r\n";
  for (int i = 0; i < 40000; ++i) sima += "B01," + std::to_string(i % 4 + 1) + "\r\n";
  sima += "D99\r\n";
  WriteFileBytes(dir.File("in.sim"), sima);
  Convert(dir.File("in.sim"));
  const std::string mif = Table("調査後.MIF");
  const size_t region = mif.find("Region  1\r\n40001\r\n");
  ASSERT_NE(region, std::string::npos);
  // 40001 vertex lines follow, then pen, brush and centre.
  size_t lines = 0;
  for (size_t p = region; p < mif.size(); ++p) lines += mif[p] == '\n';
  EXPECT_EQ(lines, 2u + 40001u + 3u);
}

TEST_F(DamagedInputTest, ScanLineCrossingACombAThousandTimesFindsTheWidestTooth) {
  // 500 teeth 10 m wide on a base 10 m high, 100 m tall in all; tooth 321
  // is 15 m wide. The line through the box centre (y = 50 m) crosses every
  // tooth twice; the label lies in the middle of tooth 321.
  std::vector<std::pair<int, int>> xy = {{0, 0}, {0, 9990}};  // (SIMA X = north, SIMA Y = east)
  for (int i = 499; i >= 0; --i) {
    int left = 20 * i;
    int right = left + (i == 321 ? 15 : 10);
    xy.insert(xy.end(), {{10, right}, {100, right}, {100, left}, {10, left}});
  }
  std::string sima = Points(xy) + "D00,1,comb,1\r\n";
  for (size_t i = 1; i <= xy.size(); ++i) sima += "B01," + std::to_string(i) + "\r\n";
  sima += "D99\r\n";
  WriteFileBytes(dir.File("in.sim"), sima);
  Convert(dir.File("in.sim"));
  EXPECT_NE(Table("調査後.MIF").find("\r\n    Center 6427.500 50.000\r\n"), std::string::npos);
}

}  // namespace
}  // namespace sima2mif
