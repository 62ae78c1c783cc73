/*
 * Checks how control points are read from a CSV file and how their names are compared. Names are
 * reduced to a key that ignores outer blanks and character width, and the parser stores that key
 * beside the name as written. Parsing takes the raw bytes together with a file name, which is used
 * for error reports; a wrapper reads the bytes from disk first. Faults arrive as ConvError with
 * path, line and message.
 */
#include "run/control_points.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/point_names.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

TEST(PointNameKeyTest, BlanksAndFullWidthFormsDoNotMakeANewName) {
  const struct {
    const char* a;  // UTF-8, converted to CP932
    const char* b;
    bool same;
  } cases[] = {
      {"T.1", " T.1  ", true},
      {"T.1", "\tT.1", true},
      {"T.1", "Ｔ．１", true},
      {"1000007", "１０００００７", true},
      {"IP1", "ＩＰ１　", true},        // the full-width blank too
      {"IP1", "　ＩＰ１", true},
      {"境界杭11", "境界杭１１", true},
      {"KK-9", "ＫＫ－９", true},
      {"T.1", "T.2", false},
      {"IP1", "ip1", false},              // letters keep their case
      {"P 1", "P1", false},               // blanks inside count
      {"境界杭1", "境界杭11", false},
      {"ｲ1", "イ1", false},               // half-width katakana stays itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    // One comparison serves both directions: pairs marked false fail if the key folds too much,
    // the others if it folds too little.
    EXPECT_EQ(PointNameKey(Sjis(c.a)) == PointNameKey(Sjis(c.b)), c.same);
  }
  EXPECT_EQ(PointNameKey(Sjis("　ＩＰ１ ")), "IP1");
  EXPECT_EQ(PointNameKey(""), "");
}

// Every entry holds the same two points in a different form, so one set of expectations fits them
// all. Empty lines and lines of nothing but commas are skipped, and columns after Y are ignored.
TEST(ControlPointsTest, FilesAsSurveyorsWriteThem) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"CP932 with a header, CR LF", Sjis("点名,X,Y\r\nT.1,-34062.345,-8928.500\r\n境界杭1,-34050,-8920.0\r\n")},
      {"UTF-8 with a byte-order mark, LF",
       "\xEF\xBB\xBF点名,X座標,Y座標\nT.1,-34062.345,-8928.500\n境界杭1,-34050,-8920.0\n"},
      {"UTF-8 without a header", "T.1,-34062.345,-8928.500\n境界杭1,-34050,-8920.0"},
      {"blanks, quotes, an elevation, trailing commas, empty lines",
       Sjis("\r\n \"T.1\" , -34062.345 ,  -8928.500 ,12.3,\r\n,,,\r\n\r\n境界杭1 ,-34050,-8920.0,\r\n")},
      {"a header with further columns", Sjis("名称,X,Y,H\r\nT.1,-34062.345,-8928.500,1\r\n境界杭1,-34050,-8920,2\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ControlPoint> p = ParseControlPoints(c.bytes, "k.csv");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].name, "T.1");
    EXPECT_DOUBLE_EQ(p[0].x, -34062.345);
    EXPECT_DOUBLE_EQ(p[0].y, -8928.5);
    EXPECT_EQ(p[1].name, Sjis("境界杭1"));  // CP932 whatever the file's encoding
    // The file has a half-width digit and this name a full-width one; the stored key must be the
    // same for both.
    EXPECT_EQ(p[1].key, PointNameKey(Sjis("境界杭１")));
    EXPECT_DOUBLE_EQ(p[1].x, -34050);
    EXPECT_DOUBLE_EQ(p[1].y, -8920);
  }
  // Lines are counted as the file has them.
  EXPECT_EQ(ParseControlPoints(cases[3].bytes, "k.csv")[1].line, 5);
}

TEST(ControlPointsTest, FaultsNameTheFileTheLineAndTheText) {
  const struct {
    std::string bytes;
    long line;
    const char* message;  // a part of it
  } cases[] = {
      {"T.1,1.0,abc\r\n", 1, "Y座標 \"abc\" は数値ではありません: \"T.1,1.0,abc\""},
      {"点名,X,Y\r\nT.1,1.0,2.0\r\nT.2,1.0x,2.0\r\n", 3, "X座標 \"1.0x\" は数値ではありません"},
      {"T.1,1.0,2.0\r\nT.2,1.0\r\n", 2, "点名,X,Y の 3 項目が必要です: \"T.2,1.0\""},
      {"T.1,1.0,2.0\r\n,1.0,2.0\r\n", 2, "点名が空です"},
      {"T.1,1.0,2.0\r\nT.2,,2.0\r\n", 2, "X座標 \"\" は数値ではありません"},
      {"T.1,1.0,2.0\r\nX,Y,Z\r\n", 2, "は数値ではありません"},  // a header only first
      {"T.1,3000000,2.0\r\n", 1, "X座標 \"3000000\" は大きすぎます"},
      {"T1,1,2\r\nT2,3,4\r\nＴ１,5,6\r\n", 3, "点名 \"Ｔ１\" は 1 行目にもあります"},
      {"\"T.1,1,2\r\n", 1, "引用符 \" の使い方が正しくありません"},
      {"T\"1,1,2\r\n", 1, "引用符 \" の使い方が正しくありません"},
      {"点名,X,Y\r\n\r\n", 0, "基準点ファイルに基準点がありません"},
      {"", 0, "基準点ファイルに基準点がありません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    try {
      ParseControlPoints(Sjis(c.bytes), "基準点.csv");
      // Without this an input that is accepted by mistake would skip the handler and pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const ConvError& e) {
      EXPECT_EQ(e.path(), "基準点.csv");
      EXPECT_EQ(e.line(), c.line);
      EXPECT_NE(e.message().find(c.message), std::string::npos) << e.message();
    }
  }
}

TEST(ControlPointsTest, TheFileIsReadFromDiskOrNamedWhenItCannotBe) {
  TempDir dir;
  WriteFileBytes(dir.File("k.csv"), Sjis("点名,X,Y\r\nＴ．１,-1.5,2.25\r\n"));
  const std::vector<ControlPoint> p = ReadControlPoints(Env::Default(), dir.File("k.csv"));
  ASSERT_EQ(p.size(), 1u);
  // The name keeps its full-width spelling for output; just the key is folded.
  EXPECT_EQ(p[0].name, Sjis("Ｔ．１"));
  EXPECT_EQ(p[0].key, "T.1");
  EXPECT_EQ(p[0].line, 2);
  try {
    ReadControlPoints(Env::Default(), dir.File("none.csv"));
    ADD_FAILURE() << "no error";
  } catch (const ConvError& e) {
    // The path must be the one that was asked for, so that the user can see which file is missing.
    EXPECT_EQ(e.path(), dir.File("none.csv"));
    EXPECT_NE(e.message().find("基準点ファイルを開けません"), std::string::npos);
  }
}

}  // namespace
}  // namespace sima2mif
