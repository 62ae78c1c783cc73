// UTF-8 SIMA files, the encoding rule, elevations, and what the reader
// tells its observer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "core/cp932.h"
#include "core/errors.h"
#include "core/read_observer.h"
#include "core/stores.h"
#include "core/text_lines.h"
#include "mif/mif_templates.h"
#include "mif/mif_writer.h"
#include "sima/sima_reader.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

// Keeps the findings the reader reports: the encodings (by their
// finding's message) and the lines and names of substitutions.
class Recorder : public ReadObserver {
 public:
  void OnFinding(FindingKey key, Finding f) override {
    if (key == FindingKey::kEncoding) {
      EXPECT_EQ(f.line, 0);
      encodings.push_back(f.message);
    } else if (key == FindingKey::kSubstituted) {
      substituted.emplace_back(f.line, f.subject);
    }
  }
  std::vector<std::string> encodings;
  std::vector<std::pair<int64_t, std::string>> substituted;
};

// The message of the finding that names encoding `e`.
std::vector<std::string> Read(SimaEncoding e) {
  return {std::string("文字コード ") + EncodingName(e) + " として読みました"};
}

// The six tables written from `sima` (a file's bytes), by name.
std::map<std::string, std::string> Tables(const std::string& sima, Recorder* rec) {
  TempDir dir;
  WriteFileBytes(dir.File("in.sim"), sima);
  NullUi ui;
  SurveyStores stores;
  EXPECT_TRUE(ReadSima(Env::Default(), dir.File("in.sim"), stores, ui, nullptr, rec));
  const std::string out = dir.File("out");
  EXPECT_EQ(::mkdir(out.c_str(), 0755), 0);
  WriteMif(Env::Default(), stores, out + "/x.mif", "調査後", "筆界点", "図根点", MifTemplates{},
           [] { return std::string("8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0"); });
  return SnapshotDir(out);
}

TEST(SimaEncodingTest, Utf8CopiesOfTheSampleGiveTheSameTables) {
  const std::string cp932 = ReadFileBytes(SIMA2MIF_SOURCE_DIR "/examples/sample.sim");
  std::string utf8;
  ASSERT_TRUE(Cp932ToUtf8(cp932, &utf8));
  ASSERT_NE(utf8, cp932);
  Recorder r1, r2, r3;
  const auto expected = Tables(cp932, &r1);
  ASSERT_EQ(expected.size(), 6u);
  EXPECT_EQ(Tables(utf8, &r2), expected) << "UTF-8 without BOM";
  EXPECT_EQ(Tables("\xEF\xBB\xBF" + utf8, &r3), expected) << "UTF-8 with BOM";
  EXPECT_EQ(r1.encodings, Read(SimaEncoding::kCp932));
  EXPECT_EQ(r2.encodings, Read(SimaEncoding::kUtf8));
  EXPECT_EQ(r3.encodings, Read(SimaEncoding::kUtf8Bom));
  EXPECT_TRUE(r2.substituted.empty());
}

TEST(SimaEncodingTest, TheFirstLineAboveAsciiDecides) {
  struct Case {
    const char* name;
    std::string text;
    SimaEncoding encoding;
    int64_t line;
  };
  const std::vector<Case> cases = {
      {"ASCII only", "A01,1,a,0,0\r\nA01,2,b,1,1\r\n", SimaEncoding::kAscii, 0},
      {"BOM before ASCII", "\xEF\xBB\xBF" "A01,1,a,0,0\r\n", SimaEncoding::kUtf8Bom, 1},
      {"CP932 kanji", "A01,1,a,0,0\r\nA01,2," + Sjis("境界杭") + ",0,0\r\n", SimaEncoding::kCp932, 2},
      {"CP932 half-width katakana", "Z00," + Sjis("座標ﾃﾞｰﾀ") + ",\r\n", SimaEncoding::kCp932, 1},
      {"UTF-8 kanji", "G00,01,test\r\nZ00,\r\nA01,3,境界杭,0,0\r\n", SimaEncoding::kUtf8, 3},
      // A later line that is not UTF-8 does not change the decision.
      {"UTF-8 first", "A01,1,ＩＰ１,0,0\r\nA01,2," + Sjis("境界") + ",0,0\r\n", SimaEncoding::kUtf8, 1},
  };
  for (const Case& c : cases) {
    // The line that decides.
    int64_t decided = 0;
    SimaEncoding e = SimaEncoding::kAscii;
    int64_t number = 0;
    for (std::string_view line : SplitLines(c.text)) {
      if (DecideSimaEncoding(++number, &line, &e)) {
        decided = number;
        break;
      }
    }
    EXPECT_EQ(e, c.encoding) << c.name;
    EXPECT_EQ(decided, c.line) << c.name;
    // The reader reports it once, for the file as a whole.
    NullUi ui;
    SurveyStores stores;
    Recorder rec;
    ReadSimaText(c.text, "t.sim", stores, ui, &rec);
    EXPECT_EQ(rec.encodings, Read(c.encoding)) << c.name;
  }
}

TEST(SimaEncodingTest, CharactersCp932CannotHoldBecomeGetaWithTheLine) {
  NullUi ui;
  SurveyStores stores;
  Recorder rec;
  // U+1F600 and U+4E02 have no CP932 form; a stray continuation byte is not
  // UTF-8. The first name (line 1) decides UTF-8.
  ReadSimaText("A01,1,境界,0,0\r\nA01,2,A😀B,0,0\r\nA01,3,丂\x80,0,0\r\n"
               "D00,1,筆😀,1\r\nB01,1\r\nB01,2\r\nB01,3\r\nD99\r\n",
               "t.sim", stores, ui, &rec);
  const std::string geta = "\x81\xAC";
  ASSERT_EQ(rec.substituted.size(), 3u);
  EXPECT_EQ(rec.substituted[0], (std::pair<int64_t, std::string>{2, "A" + geta + "B"}));
  EXPECT_EQ(rec.substituted[1], (std::pair<int64_t, std::string>{3, geta + geta}));
  EXPECT_EQ(rec.substituted[2], (std::pair<int64_t, std::string>{4, Sjis("筆") + geta}));
  TFTenRec p;
  ASSERT_TRUE(stores.ften.FirstFTen(&p));
  EXPECT_EQ(stores.ften.FTenName(p), Sjis("境界"));
  ASSERT_TRUE(stores.ften.NextFTen(&p));
  EXPECT_EQ(stores.ften.FTenName(p), "A" + geta + "B");
}

TEST(SimaEncodingTest, Utf8NamesAreCutAfterConversion) {
  // 21 three-byte characters: 63 bytes of UTF-8, 42 of CP932, so nothing is
  // cut; 31 of them are 62 bytes of CP932, cut to 30 characters.
  std::string k21, k31;
  for (int i = 0; i < 21; ++i) k21 += "境";
  for (int i = 0; i < 31; ++i) k31 += "境";
  NullUi ui;
  SurveyStores stores;
  ReadSimaText("A01,1," + k21 + ",0,0\r\nA01,2," + k31 + ",0,0\r\n", "t.sim", stores, ui);
  TZTenRec z;
  ASSERT_TRUE(stores.zten.FirstZTen(&z));
  EXPECT_EQ(stores.zten.ZTenName(z), Sjis(k21));
  ASSERT_TRUE(stores.zten.NextZTen(&z));
  EXPECT_EQ(stores.zten.ZTenName(z), Sjis(k31).substr(0, 60));
}

TEST(SimaEncodingTest, ElevationsFollowThePoints) {
  NullUi ui;
  SurveyStores stores;
  // Points 1..3 become boundary points, 4..6 stay control points; 2 is
  // defined twice and keeps its later elevation; 6's does not fit.
  ReadSimaText("A01,1,a,0,0,12.345\r\nA01,2,b,0,1,1.000\r\nA01,3,c,1,1,\r\n"
               "A01,4,d,5,5,-0.5\r\nA01,5,e,6,6\r\nA01,6,f,7,7,9e99\r\nA01,2,b,0,1,7.25\r\n"
               "D00,1,p,1\r\nB01,1\r\nB01,2\r\nB01,3\r\nD99\r\n",
               "t.sim", stores, ui);
  const auto values = [](const RecordArray<int32_t>& a) {
    std::vector<int32_t> v;
    for (int32_t i = 1; i <= a.Count(); ++i) v.push_back(a.At(i));
    return v;
  };
  EXPECT_EQ(values(stores.ften.Elevations()), (std::vector<int32_t>{12345, 7250, 0}));
  EXPECT_EQ(values(stores.zten.Elevations()), (std::vector<int32_t>{-500, 0, 0}));
  // A failed read takes its elevations back with its points.
  EXPECT_THROW(ReadSimaText("A01,9,z,0,0,3\r\nB01,8\r\n", "u.sim", stores, ui), ConvError);
  EXPECT_EQ(stores.zten.Elevations().Count(), 3);
  EXPECT_EQ(stores.ften.Elevations().Count(), 3);
}

}  // namespace
}  // namespace sima2mif
