/*
 * Builds small map XML documents with the shared fixture, reads them, and checks what lands in the
 * survey stores, what the observer is told and how bad input is refused. Read first reads the same
 * text whole and in pieces and requires equal outcomes, then does the read whose stores and
 * Recorder the test inspects. Refused wraps Read for documents that must fail and hands back the
 * error, so that the caller can check its line and column. RingsOf turns a stored parcel into
 * plain coordinate lists. The expected line numbers rest on how the fixture lays out its lines, so
 * a change there shifts them here.
 */
#include "mapxml/map_xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "fuzz/read_compare.h"
#include "tests/map_xml_fixture.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

using XY = std::pair<int32_t, int32_t>;  // map orientation: easting, northing
using Rings = std::vector<std::vector<XY>>;
using F = MapXmlFixture;

// `s` with its first `from` replaced by `to` (a failure when it has none).
std::string ReplaceFirst(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // On a miss the string comes back unchanged, because replace at npos would throw and end the
  // test before its own checks run.
  return at == std::string::npos ? s : s.replace(at, from.size(), to);
}

// Records what the reader reports.
struct Recorder : ReadObserver {
  void OnFinding(FindingKey key, Finding f) override { findings.emplace_back(key, std::move(f)); }
  void OnFinalPoint(bool boundary, int32_t index, int64_t line, int32_t point, bool numbered) override {
    EXPECT_FALSE(numbered);  // the map XML numbers no points
    points.push_back({boundary, index, line, point});
  }
  void OnParcel(int32_t parcel, int64_t line, bool closed) override {
    // Holds for the documents read with a recorder here, whose rings return to their first point.
    EXPECT_TRUE(closed);
    parcels.emplace_back(parcel, line);
  }
  // The first argument is dropped, so the vertices of several parcels would run together in one
  // list. The test that looks at them has a single parcel.
  void OnVertex(int32_t, int32_t vertex, int64_t line, int32_t point) override {
    vertices.push_back({vertex, line, point});
  }
  struct PointSeen {
    bool boundary;
    int32_t index;
    int64_t line;
    int32_t point;
  };
  struct VertexSeen {
    int32_t vertex;
    int64_t line;
    int32_t point;
  };
  std::vector<std::pair<FindingKey, Finding>> findings;
  std::vector<PointSeen> points;
  std::vector<std::pair<int32_t, int64_t>> parcels;
  std::vector<VertexSeen> vertices;
};

// Reads `xml` parsed whole and in pieces of several sizes (down to a few
// dozen bytes, which cut most elements): each read must fail with the
// same error, or leave the same stores, tell the same and count the same.
// The last is the read the test sees.
MapXmlInfo Read(const std::string& xml, SurveyStores& stores, Recorder* recorder = nullptr,
                MapXmlOptions options = {}) {
  NullUi ui;
  std::string first_error, first_stores, first_told;
  // Zero comes first because it means unsplit, and its outcome is the yardstick for the sizes
  // after it.
  for (const size_t piece_bytes : {size_t{0}, size_t{20}, size_t{150}, options.piece_bytes}) {
    // Stores, log and text are new for each size, so nothing one read leaves behind, or does to
    // its text, can leak into the next comparison.
    SurveyStores these;
    ReadLog log;
    MapXmlOptions o = options;
    o.piece_bytes = piece_bytes;
    std::string text = xml, error;
    MapXmlInfo info;
    try {
      info = ReadMapXml(text, "t.xml", these, ui, o, &log);
      // A document that is well formed and simply laid out is read in
      // pieces.
      EXPECT_EQ(info.in_pieces, piece_bytes > 0) << "pieces of " << piece_bytes;
    } catch (const ConvError& e) {
      // Kept instead of rethrown, so a document that must fail is still compared at each size. The
      // assignment to info did not happen then, and the counts below come from its initial values.
      error = e.what();
    }
    // One parcel kept, two left out, no sheet and no boundary point gives "1 2 0 0". Appended to
    // the dump, the counts are compared along with the stores.
    const std::string counts = std::to_string(info.parcels) + ' ' + std::to_string(info.outside) + ' ' +
                               std::to_string(info.sheets) + ' ' + std::to_string(info.boundary_points);
    if (piece_bytes == 0) {
      first_error = error;
      first_stores = DumpStores(these) + counts;
      first_told = log.Text();
    } else {
      EXPECT_EQ(error, first_error) << "pieces of " << piece_bytes;
      EXPECT_EQ(DumpStores(these) + counts, first_stores) << "pieces of " << piece_bytes;
      EXPECT_EQ(log.Text(), first_told) << "pieces of " << piece_bytes;
    }
  }
  // This read stands outside the try, so its error reaches the caller; Refused depends on that.
  // The recorder is passed only here, or it would hold each report several times over.
  std::string text = xml;
  return ReadMapXml(text, "t.xml", stores, ui, options, recorder);
}

// The error reading `xml` gives, which must say `message` and leave the
// stores empty.
ConvError Refused(const std::string& xml, const char* name, const char* message) {
  SurveyStores stores;
  try {
    // Read compares the piece sizes before its last read throws, so a refused document has also
    // been checked to fail alike at each size.
    Read(xml, stores);
  } catch (const ConvError& e) {
    EXPECT_NE(e.message().find(message), std::string::npos) << name << ": " << e.what();
    EXPECT_FALSE(stores.HasRecords()) << name;
    return e;
  }
  ADD_FAILURE() << name << ": no error";
  // Reached when nothing was thrown. The failure is already recorded, and the blank error lets the
  // caller's loop carry on with its next case.
  return ConvError("", 0, "");
}

// Parcel p's rings as the stores hold them.
Rings RingsOf(const SurveyStores& stores, int32_t p) {
  Rings rings;
  const TFudeRec& r = stores.fude.Get(p);
  // Appends one ring made of n consecutive vertices from index first on. It runs for the outline
  // and then for each hole, so rings[0] is the outline and the holes follow in stored order.
  const auto take = [&](int32_t first, int32_t n) {
    rings.emplace_back();
    for (int32_t k = 0; k < n; ++k) {
      const TFudeVtxRec& v = stores.fude_vtx.Get(first + k);
      rings.back().emplace_back(v.X, v.Y);
    }
  };
  take(r.FirstVtx, r.VtxCount);
  // The holes of a parcel have consecutive indexes from FirstHole on; with a HoleCount of 0 the
  // loop does not run.
  for (int32_t h = r.FirstHole; h < r.FirstHole + r.HoleCount; ++h) {
    take(stores.fude_vtx.Hole(h).FirstVtx, stores.fude_vtx.Hole(h).VtxCount);
  }
  return rings;
}

TEST(MapXmlTest, ParcelsPointsAndSheetsGoIntoTheStores) {
  F f;
  // The parcel spans northing 100 to 110 and easting 200 to 215. The stores hold thousandths,
  // easting first, so its first corner becomes {200000, 100000}.
  f.SquareParcel("F1", "848-1", 100, 200, 110, 215)
      .BoundaryPoint("1001", "F1-P0")
      .ControlPoint("T.1", "F1-P2", "多角点", "金属標")
      .Sheet("ア-1", "500", {{"90", "190"}, {"90", "290"}, {"190", "290"}, {"190", "190"}}, {"F1"});
  SurveyStores stores;
  Recorder rec;
  const MapXmlInfo info = Read(f.Xml(), stores, &rec);
  EXPECT_EQ(info.zone, 9);
  EXPECT_EQ(info.map_name, "テスト図");
  EXPECT_EQ(info.parcels, 1);
  EXPECT_EQ(info.sheets, 1);

  // An ASSERT, because the lines below fetch record 1 and make no sense on an empty store.
  ASSERT_EQ(stores.fude.FudeCount(), 1);
  const TFudeRec& p = stores.fude.Get(1);
  EXPECT_EQ(stores.fude.FudeName(p), "848-1");
  // X is northing and Y easting in the file; the stores hold easting first.
  EXPECT_EQ(RingsOf(stores, 1),
            (Rings{{{200000, 100000}, {215000, 100000}, {215000, 110000}, {200000, 110000},
                    {200000, 100000}}}));
  // The middle of the rectangle: (200000 + 215000) / 2 and, for the northing, (100000 + 110000) /
  // 2.
  EXPECT_EQ(p.LabelX, 207500);
  EXPECT_EQ(p.LabelY, 105000);
  const auto& texts = stores.fude.Texts();
  EXPECT_EQ(texts.Text(1, FudeStore::kOazaName), Sjis("中島"));
  EXPECT_EQ(texts.Text(1, FudeStore::kScale), "1/500");
  EXPECT_EQ(texts.Text(1, FudeStore::kFudeId), "F1");
  EXPECT_EQ(texts.Text(1, FudeStore::kMapName), Sjis("テスト図"));
  EXPECT_EQ(texts.Text(1, FudeStore::kCityCode), "12103");
  EXPECT_EQ(texts.Text(1, FudeStore::kCityName), Sjis("千葉市花見川区"));
  EXPECT_EQ(texts.Text(1, FudeStore::kKoazaName), "");  // not in the file

  ASSERT_EQ(stores.ften.FTenCount(), 1);
  EXPECT_EQ(stores.ften.FTenName(stores.ften.Records().At(1)), "1001");
  EXPECT_EQ(stores.ften.Records().At(1).X, 200000);
  ASSERT_EQ(stores.zten.ZTenCount(), 1);
  EXPECT_EQ(stores.zten.ZTenName(stores.zten.Records().At(1)), "T.1");
  // The control point refers to F1-P2, the corner opposite F1-P0, so its northing is 110 where the
  // boundary point's is 100.
  EXPECT_EQ(stores.zten.Records().At(1).Y, 110000);
  EXPECT_EQ(stores.zten.Texts().Text(1, ZTenStore::kKind), Sjis("多角点"));
  EXPECT_EQ(stores.zten.Texts().Text(1, ZTenStore::kMark), Sjis("金属標"));

  ASSERT_EQ(stores.sheet.SheetCount(), 1);
  // The corners are given northing first, in the order lower left, lower right, upper right, upper
  // left. Index 1 therefore has the larger easting and index 2 the larger northing.
  const TSheetRec& s = stores.sheet.Get(1);
  EXPECT_EQ(stores.sheet.SheetNameView(s), Sjis("ア-1"));
  EXPECT_EQ(s.Scale, 500);
  EXPECT_EQ(s.Parcels, 1);
  EXPECT_EQ(s.X[1], 290000);  // lower right: easting 290
  EXPECT_EQ(s.Y[2], 190000);  // upper right: northing 190
  EXPECT_EQ(stores.sheet.Texts().Text(1, SheetStore::kMade), "198503");

  // Lines: the 筆 is line 21, its points 10..13; the boundary point's line
  // is that of its 筆界点 element.
  ASSERT_EQ(rec.parcels.size(), 1u);
  EXPECT_EQ(rec.parcels[0], (std::pair<int32_t, int64_t>{1, 21}));
  // Four corners and the closing vertex, which reports point 1 again.
  ASSERT_EQ(rec.vertices.size(), 5u);
  EXPECT_EQ(rec.vertices[1].line, 11);
  // Points are numbered from 1 in document order, so F1-P1 is point 2 and F1-P2 is point 3.
  EXPECT_EQ(rec.vertices[1].point, 2);
  EXPECT_EQ(rec.vertices[4].point, 1);
  ASSERT_EQ(rec.points.size(), 2u);
  EXPECT_TRUE(rec.points[0].boundary);
  EXPECT_EQ(rec.points[0].line, 22);
  EXPECT_EQ(rec.points[0].point, 1);  // F1-P0, as its vertex says
  EXPECT_EQ(rec.points[1].point, 3);  // F1-P2
  EXPECT_TRUE(rec.findings.empty());
}

TEST(MapXmlTest, RingsAreChainedFromTheirCurves) {
  struct Case {
    const char* name;
    F fixture;
    Rings rings;
  };
  // Northing first: a is (0, 0), b (0, 10), c (10, 10) and d (10, 0). The square below lists them
  // easting first in thousandths, which makes b {10000, 0}. It is the same outline in each case,
  // so only the way the curves chain differs.
  const auto points = [](F& f) -> F& {
    return f.Point("a", "0", "0").Point("b", "0", "10").Point("c", "10", "10").Point("d", "10", "0");
  };
  const Rings square = {{{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}, {0, 0}}};
  std::vector<Case> cases;
  {
    F f;
    // ab brings the chain to b. cb also ends at b, so it has to be taken backwards as b, c; cd and
    // da then follow as they stand.
    points(f)
        .Curve("ab", {F::Ref("a"), F::Ref("b")})
        .Curve("cb", {F::Ref("c"), F::Ref("b")})  // runs against the ring
        .Curve("cd", {F::Ref("c"), F::Ref("d")})
        .Curve("da", {F::Ref("d"), F::Ref("a")})
        .Surface("s", {"ab", "cb", "cd", "da"})
        .Fude("p", {{"地番", "1"}}, "s");
    cases.push_back({"a reversed curve", f, square});
  }
  {
    F f;
    // With nothing before it, the first curve gets its direction from the second: bc starts at b,
    // so ba must be taken as a, b. The curve of three positions adds d and closes on a.
    points(f)
        .Curve("ba", {F::Ref("b"), F::Ref("a")})  // the first curve runs backwards
        .Curve("bc", {F::Ref("b"), F::Ref("c")})
        .Curve("cda", {F::Ref("c"), F::Ref("d"), F::Ref("a")})
        .Surface("s", {"ba", "bc", "cda"})
        .Fude("p", {{"地番", "1"}}, "s");
    cases.push_back({"the first curve reversed, a curve of three positions", f, square});
  }
  {
    F f;
    // Curves join by coordinates and not by reference: the direct 0.000, 10.000 continues from 0,
    // 10, and the last direct 0, 0 closes on the referenced point a.
    points(f)
        .Curve("ab", {F::Ref("a"), F::Direct("0", "10")})
        .Curve("bcda", {F::Direct("0.000", "10.000"), F::Direct("10", "10"), F::Ref("d"),
                        F::Direct("0", "0")})
        .Surface("s", {"ab", "bcda"})
        .Fude("p", {{"地番", "1"}}, "s");
    cases.push_back({"direct and indirect positions", f, square});
  }
  {
    F f;
    // A curve whose two ends coincide is a ring by itself. In the hole, h2 at northing 4 and
    // easting 6 is stored as {6000, 4000}.
    points(f)
        .Curve("ring", {F::Ref("a"), F::Ref("b"), F::Ref("c"), F::Ref("d"), F::Ref("a")})
        .Point("h1", "4", "4").Point("h2", "4", "6").Point("h3", "6", "5")
        .Curve("hole", {F::Ref("h1"), F::Ref("h2"), F::Ref("h3"), F::Ref("h1")})
        .Surface("s", {"ring"}, {{"hole"}})
        .Fude("p", {{"地番", "1"}}, "s");
    cases.push_back({"one closed curve, and a hole", f,
                     {square[0], {{4000, 4000}, {6000, 4000}, {5000, 6000}, {4000, 4000}}}});
  }
  for (const Case& c : cases) {
    SurveyStores stores;
    Read(c.fixture.Xml(), stores);
    ASSERT_EQ(stores.fude.FudeCount(), 1) << c.name;
    EXPECT_EQ(RingsOf(stores, 1), c.rings) << c.name;
  }
}

TEST(MapXmlTest, CoordinateSystemsAndPrefixes) {
  // Zone 0 stands for a plane without a position on the earth. Full-width digits in the name are
  // read like ASCII ones.
  const struct {
    const char* crs;
    int zone;
    bool no_earth;
  } cases[] = {
      {"公共座標1系", 1, false},
      {"公共座標19系", 19, false},
      {"公共座標１９系", 19, false},
      {"任意座標系", 0, true},
  };
  for (const auto& c : cases) {
    F f(c.crs);
    f.SquareParcel("F1", "1", 0, 0, 1, 1);
    // Any prefixes: the namespaces decide.
    for (const auto& [zmn, tizu] : {std::pair<std::string, std::string>{"zmn", ""}, {"z", "t"}}) {
      SurveyStores stores;
      Recorder rec;
      const MapXmlInfo info = Read(f.Xml(zmn, tizu), stores, &rec);
      EXPECT_EQ(info.zone, c.zone) << c.crs;
      EXPECT_EQ(stores.fude.FudeCount(), 1) << c.crs << " " << zmn;
      // One comparison serves both kinds of system: for 任意座標系 the sole finding must be the missing
      // earth position, and for a numbered zone it must not be.
      EXPECT_EQ(rec.findings.size() == 1 && rec.findings[0].first == FindingKey::kNoEarthPosition, c.no_earth)
          << c.crs;
    }
    MapXmlInfo peeked;
    // The peek gets only the first 400 bytes, a document broken off part-way, and must still find
    // the zone and the map name in them.
    ASSERT_TRUE(PeekMapXml(f.Xml().substr(0, 400), &peeked)) << c.crs;
    EXPECT_EQ(peeked.zone, c.zone);
    EXPECT_EQ(peeked.map_name, "テスト図");
  }
  // The way back from a zone number to its name, with 0 again for the plane without a zone.
  EXPECT_EQ(CrsText(9), "公共座標9系");
  EXPECT_EQ(CrsText(0), "任意座標系");
}

TEST(MapXmlTest, PlaceholdersOutsideTheAreaAreLeftOutUnlessAsked) {
  F f;
  // An ordinary 地番 beside 地区外1 and 別図2, which the reader takes for placeholders by their names.
  // The two left out are counted in outside but share a single finding.
  f.SquareParcel("A", "1", 0, 0, 1, 1)
      .SquareParcel("B", "地区外1", 0, 1, 1, 2)
      .SquareParcel("C", "別図2", 0, 2, 1, 3);
  SurveyStores stores;
  Recorder rec;
  MapXmlInfo info = Read(f.Xml(), stores, &rec);
  EXPECT_EQ(info.parcels, 1);
  EXPECT_EQ(info.outside, 2);
  ASSERT_EQ(rec.findings.size(), 1u);
  EXPECT_EQ(rec.findings[0].first, FindingKey::kLeftOut);
  MapXmlOptions keep;
  keep.include_outside = true;
  // New stores, since the first ones already hold a parcel. With the option on nothing counts as
  // outside, and 別図2 becomes parcel 3, as in the document.
  SurveyStores all;
  info = Read(f.Xml(), all, nullptr, keep);
  EXPECT_EQ(info.parcels, 3);
  EXPECT_EQ(info.outside, 0);
  EXPECT_EQ(all.fude.FudeName(all.fude.Get(3)), Sjis("別図2"));
}

TEST(MapXmlTest, LongValuesAreCutAndForeignCharactersReplaced) {
  F f;
  // The first name keeps 20 of its 23 bytes. In B the literal is split after \x7F because a hex
  // escape takes in all the hex digits that follow and would swallow 01a. B uses A-S, the surface
  // of parcel A, and so needs no shape of its own.
  f.SquareParcel("A", "12345678901234567890123", 0, 0, 1, 1)  // 23 bytes
      .Fude("B", {{"地番", "𠮷1"}, {"大字コード", "\x7F" "01a"}}, "A-S");
  SurveyStores stores;
  Recorder rec;
  Read(f.Xml(), stores, &rec);
  ASSERT_EQ(stores.fude.FudeCount(), 2);
  EXPECT_EQ(stores.fude.FudeName(stores.fude.Get(1)), "12345678901234567890");
  EXPECT_EQ(stores.fude.FudeName(stores.fude.Get(2)), Sjis("〓1"));
  std::vector<FindingKey> keys;
  for (const auto& [key, finding] : rec.findings) keys.push_back(key);
  // Findings come in document order: the cut name of A, then the replaced character and the code
  // of B that is not a number.
  EXPECT_EQ(keys, (std::vector<FindingKey>{FindingKey::kValueCut, FindingKey::kSubstituted,
                                           FindingKey::kNotNumber}));
  EXPECT_EQ(rec.findings[0].second.line, 21);
  EXPECT_EQ(rec.findings[0].second.subject, "12345678901234567890123");
  EXPECT_NE(rec.findings[0].second.message.find("「12345678901234567890」に切り詰めました"),
            std::string::npos)
      << rec.findings[0].second.message;
  // A huge value is quoted by its first characters and its length.
  F huge;
  huge.SquareParcel("A", std::string(100000, '9'), 0, 0, 1, 1);
  SurveyStores huge_stores;
  Recorder huge_rec;
  Read(huge.Xml(), huge_stores, &huge_rec);
  ASSERT_EQ(huge_rec.findings.size(), 1u);
  EXPECT_EQ(huge_rec.findings[0].second.subject, std::string(40, '9') + Sjis("…(全 100000 文字)"));
  // The bound fails if the message carries the 100000-character value whole anywhere.
  EXPECT_LT(huge_rec.findings[0].second.message.size(), 200u);
  // A control character of the file is shown as its code, never written
  // into a message.
  EXPECT_NE(rec.findings[2].second.message.find("大字コード「\\x7F01a」が半角数字だけではありません"),
            std::string::npos)
      << rec.findings[2].second.message;
}

// Only well-formed UTF-8 XML is read: each case is refused naming the
// line and the column where it goes wrong.
TEST(MapXmlTest, XmlThatIsNotWellFormedIsRefusedAtItsLineAndColumn) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string open = "<地図 xmlns=\"http://www.moj.go.jp/MINJI/tizuxml\">\n";
  const std::string doc = decl + open + "<名前 a=\"1\" b=\"2\">値</名前>\n</地図>\n";
  const auto with = [&](const std::string& line3) { return decl + open + line3 + "\n</地図>\n"; };
  using namespace std::string_literals;
  F f;
  f.SquareParcel("F1", "1", 0, 0, 1, 1);
  const std::string map = f.Xml();
  const struct {
    const char* name;
    // The UTF-16 and UTF-32 cases contain zero bytes. The s suffix on their literals keeps them,
    // where a plain char pointer would end at the first one. The UTF-32 mark begins with the two
    // bytes of the UTF-16 mark, so the two must be told apart by what follows.
    std::string xml;
    const char* message;
    long line, column;
  } cases[] = {
      {"an attribute twice", with("<名前 a=\"1\" a=\"2\"/>"), "属性「a」が二つあります", 3, 11},
      {"two roots", doc + "<地図/>\n", "ルート要素が二つ以上あります", 5, 2},
      {"text after the root", doc + "abc\n", "ルート要素の後に文字「abc」があります", 5, 1},
      {"a character after the root", doc + "x", "ルート要素の後に文字があります", 5, 1},
      {"text before the root", decl + "junk\n" + open + "</地図>\n", "ルート要素の前に文字「junk」", 2, 1},
      {"invalid UTF-8 in a text", with("<名前>a\xFF</名前>"), "UTF-8 ではありません (バイト \\xFF)", 3, 6},
      {"a control character", with("<名前>\x01</名前>"), "制御文字 (\\x01)", 3, 5},
      {"Shift_JIS without a declaration", with("<名前>\x93\x8C\x8B\x9E</名前>"), "Shift_JIS (CP932) の文書のようです",
       3, 5},
      {"Shift_JIS declared", ReplaceFirst(doc, "UTF-8", "Shift_JIS"), "UTF-8 ではありません (文字コード「Shift_JIS」", 1, 0},
      {"UTF-16 with its mark", "\xFF\xFE<\0?\0x\0"s, "UTF-8 ではありません (UTF-16)", 0, 0},
      {"UTF-16 without a mark", "<\0?\0x\0m\0l\0"s, "UTF-8 ではありません (UTF-16)", 0, 0},
      {"UTF-32", "\xFF\xFE\0\0<\0\0\0"s, "UTF-8 ではありません (UTF-32)", 0, 0},
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + doc, "バイト順マーク (BOM) が二つ続いています", 1, 1},
      {"cut short", doc.substr(0, doc.size() - 5), "ファイルが途中で終わっています (要素「地図」が閉じられていません)", 4,
       4},
      {"cut inside a character", doc.substr(0, doc.find("値") + 1), "ファイルが途中で終わっています (文字の途中", 3, 17},
      {"nothing but blanks", " \n", "要素がありません", 1, 1},
      {"a comment inside a number", ReplaceFirst(map, "<zmn:X>1.000</zmn:X>", "<zmn:X>1<!--x-->2.5</zmn:X>"),
       "座標「1」が数値ではありません", 12, 0},
      {"a CDATA section inside a number",
       ReplaceFirst(map, "<zmn:X>1.000</zmn:X>", "<zmn:X><![CDATA[1]]>2.5</zmn:X>"), "が数値ではありません", 12, 0},
  };
  for (const auto& c : cases) {
    const ConvError e = Refused(c.xml, c.name, c.message);
    EXPECT_EQ(e.line(), c.line) << c.name << ": " << e.what();
    EXPECT_EQ(e.column(), c.column) << c.name << ": " << e.what();
  }
  // A comment, a processing instruction and blanks around the root are XML.
  SurveyStores stores;
  EXPECT_NO_THROW(Read("\xEF\xBB\xBF" + ReplaceFirst(map, "\n", "<!-- 先頭 -->\n") + "<!-- 末尾 --><?pi x?>\n\n", stores));
  EXPECT_EQ(stores.fude.FudeCount(), 1);
}

TEST(MapXmlTest, BadInputIsRefusedNamingTheLineAndLeavesTheStoresAlone) {
  const auto square = [](F& f) -> F& { return f.SquareParcel("F1", "1", 0, 0, 1, 1); };
  F base;
  square(base);
  const std::string good = base.Xml();
  const struct {
    const char* name;
    std::string xml;
    const char* message;
    long line;
  } cases[] = {
      {"cut short", good.substr(0, good.size() - 30), "ファイルが途中で終わっています", 21},
      {"a mismatched end tag", ReplaceFirst(good, "</zmn:GM_Surface>", "</zmn:GM_Surfac>"),
       "終了タグが開始タグと対応していません", 18},
      {"a DOCTYPE with entities",
       ReplaceFirst(good, "<地図 ", "<!DOCTYPE 地図 [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]>\n<地図 "),
       "DOCTYPE", 2},
      {"not UTF-8", ReplaceFirst(good, "encoding=\"UTF-8\"", "encoding=\"Shift_JIS\""), "Shift_JIS", 1},
      {"another XML", "<?xml version=\"1.0\"?>\n<root/>\n", "地図XMLではありません", 2},
      {"an unknown coordinate system", ReplaceFirst(good, "公共座標9系", "公共座標20系"), "公共座標20系", 7},
      {"a dangling point", ReplaceFirst(good, "idref=\"F1-P2\"", "idref=\"nowhere\""),
       "参照先の点「nowhere」がありません", 15},
      {"a dangling curve", ReplaceFirst(good, "generator idref=\"F1-C1\"", "generator idref=\"F1-C9\""),
       "参照先の線「F1-C9」がありません", 18},
      {"a dangling surface", ReplaceFirst(good, "形状 idref=\"F1-S\"", "形状 idref=\"S9\""),
       "参照先の面「S9」がありません", 21},
      {"a parcel without its surface", ReplaceFirst(good, "<形状 idref=\"F1-S\"/>", ""),
       "形状がありません", 21},
      {"a curve of one position",
       ReplaceFirst(good, "<zmn:GM_PointArray.column><zmn:GM_Position.indirect><zmn:GM_PointRef.point idref=\"F1-P2\"/></zmn:GM_Position.indirect></zmn:GM_PointArray.column>", ""),
       "位置が 2 つありません", 15},
      {"curves that do not join", ReplaceFirst(good, "generator idref=\"F1-C1\"", "generator idref=\"F1-C2\""),
       "つながっていません", 18},
      {"a ring that does not close",
       ReplaceFirst(good, "<zmn:GM_CompositeCurve.generator idref=\"F1-C3\"/>", ""),
       "リングが閉じていません", 18},
      {"a coordinate that is not a number", ReplaceFirst(good, "<zmn:X>1.000</zmn:X>", "<zmn:X>1.0.0</zmn:X>"),
       "座標「1.0.0」が数値ではありません", 12},
      {"an empty coordinate", ReplaceFirst(good, "<zmn:Y>0.000</zmn:Y>", "<zmn:Y></zmn:Y>"),
       "座標「」が数値ではありません", 10},
      {"a point without Y", ReplaceFirst(good, "<zmn:Y>0.000</zmn:Y>", ""), "座標の Y がありません", 10},
      // A text with markup among it would be cut at the markup.
      {"a 地番 with a comment inside", ReplaceFirst(good, "<地番>1</地番>", "<地番>1<!-- -->2</地番>"),
       "「地番」の値の中に XML の要素やコメントがあります", 21},
      {"a 大字名 with an element inside", ReplaceFirst(good, "<大字名>中島</大字名>", "<大字名><b>中島</b></大字名>"),
       "「大字名」の値の中に XML の要素やコメントがあります", 21},
      {"a 地図名 with a comment inside", ReplaceFirst(good, "<地図名>テスト図</地図名>", "<地図名>テスト<!-- -->図</地図名>"),
       "「地図名」の値の中に XML の要素やコメントがあります", 4},
      {"a sheet referring to no parcel",
       F(base).Sheet("1", "500", {{"0", "0"}, {"0", "1"}, {"1", "1"}, {"1", "0"}}, {"F9"}).Xml(),
       "参照先の筆「F9」がありません", 23},
  };
  for (const auto& c : cases) {
    const ConvError e = Refused(c.xml, c.name, c.message);
    EXPECT_EQ(e.line(), c.line) << c.name << ": " << e.what();
    // The path in the error is the name that Read passes in along with the text.
    EXPECT_EQ(e.path(), "t.xml") << c.name;
  }
}

// A reference of a few bytes can repeat a whole curve, or a whole surface:
// a document of kilobytes naming the same shapes again and again would
// make millions of vertices. It is refused where the references outgrow
// what the text could hold, before they take the memory.
TEST(MapXmlTest, ShapesNamedAgainAndAgainAreRefusedAtTheReference) {
  const auto there_and_back = [](int n) {  // P1, P2, P1, ... : n positions
    std::vector<F::Pos> pos;
    for (int k = 0; k < n; ++k) pos.push_back(F::Ref(k % 2 == 0 ? "F1-P1" : "F1-P2"));
    return pos;
  };
  F ring;
  // L has 200 positions and runs from F1-P1 to F1-P2. Taken forwards and backwards in turn, its
  // 2,000 uses would chain into a closed ring of 2,000 * 199 + 1 = 398,001 vertices.
  ring.SquareParcel("F1", "1", 0, 0, 1, 1).Curve("L", there_and_back(200));
  ring.Surface("LS", std::vector<std::string>(2000, "L")).Fude("F2", {{"地番", "2"}}, "LS");
  F parcels;
  // With 401 positions L ends where it began and is a ring by itself. 3,000 parcels on that one
  // surface would make 1,203,000 vertices.
  parcels.SquareParcel("F1", "1", 0, 0, 1, 1).Curve("L", there_and_back(401)).Surface("LS", {"L"});
  for (int k = 0; k < 3000; ++k) parcels.Fude("R" + std::to_string(k), {{"地番", "3"}}, "LS");
  // Deducing std::pair turns both literals into const char*. The two elements thus have one type,
  // as the braced list needs, although the literals differ in length.
  for (const auto& [name, xml] : {std::pair{"a ring naming one curve 2,000 times", ring.Xml()},
                                  std::pair{"3,000 parcels on one surface", parcels.Xml()}}) {
    const ConvError e = Refused(xml, name, "頂点が文書の大きさに比べて多すぎます");
    EXPECT_NE(e.message().find("線「L」"), std::string::npos) << name << ": " << e.what();
    // The line is counted from the text, as it depends on what the fixture puts before the
    // surface. Both cases must blame the surface that names L, even where it is the parcels that
    // repeat.
    const size_t surface = xml.find("GM_Surface id=\"LS\"");
    EXPECT_EQ(e.line(), 1 + std::count(xml.begin(), xml.begin() + static_cast<ptrdiff_t>(surface), '\n'))
        << name;
  }
}

TEST(MapXmlTest, SniffTellsMapXmlFromOtherXmlAndText) {
  F f;
  f.SquareParcel("F1", "1", 0, 0, 1, 1);
  const std::string xml = f.Xml();
  // The head of a document must be enough to tell its kind, whatever prefixes it uses and with a
  // byte-order mark and blanks in front.
  EXPECT_EQ(SniffXml(xml.substr(0, 200)), XmlKind::kMapXml);
  EXPECT_EQ(SniffXml("\xEF\xBB\xBF\n  " + f.Xml("z", "t").substr(0, 300)), XmlKind::kMapXml);
  // The root has the right name but another namespace, and the namespace decides.
  EXPECT_EQ(SniffXml("<?xml version=\"1.0\"?><地図 xmlns=\"urn:other\"/>"), XmlKind::kOtherXml);
  EXPECT_EQ(SniffXml("<html><body/></html>"), XmlKind::kOtherXml);
  EXPECT_EQ(SniffXml("G00,01,現場名,\r\nA01,1,T.1,1.0,2.0,\r\n"), XmlKind::kNotXml);
  EXPECT_EQ(SniffXml(""), XmlKind::kNotXml);
}

}  // namespace
}  // namespace sima2mif
