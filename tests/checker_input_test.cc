// The check pass as any reader drives it through ReadObserver: stores
// filled by hand and reported as a reader without point numbers reports
// them (as the map XML reader does: points named by their names, parcel
// records at the lines of their elements, vertices with the ordinals of
// the points they stand for, rings closed by a repeat of the first vertex).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "check/checker.h"
#include "core/cp932.h"
#include "geometry/label_pos.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

struct HandPoint {
  std::string name;
  int32_t x, y;  // metres, easting and northing
  bool boundary;
  int64_t line;
  int32_t point = 0;  // the input's point it stands for, 0 for none
};

struct HandVertex {
  int32_t x, y;   // metres
  int32_t point;  // the point it stands for, 0 for a position given directly
  int64_t line;
};

struct HandParcel {
  std::string name;
  int64_t line;
  std::vector<HandVertex> outer;               // without the closing repeat
  std::vector<std::vector<HandVertex>> holes;  // likewise
};

struct HandInput {
  std::vector<HandPoint> points;
  std::vector<HandParcel> parcels;
  std::vector<std::pair<FindingKey, Finding>> findings;  // the reader's own
};

// Appends ring `ring` of parcel p and its closing repeat (which states no
// line of its own: the first vertex's again) to the stores and reports it.
void FeedRing(const std::vector<HandVertex>& ring, bool hole, int32_t p, SurveyStores& stores,
              Checker& checker) {
  if (hole) stores.fude_vtx.AddHole(p);
  for (size_t k = 0; k <= ring.size(); ++k) {
    const HandVertex& v = ring[k % ring.size()];
    const TFudeVtxRec rec{v.x * 1000, v.y * 1000};
    int32_t index = 0;
    ASSERT_TRUE(hole ? stores.fude_vtx.AddHoleVtx(p, rec, &index)
                     : stores.fude_vtx.AddFudeVtx(p, rec, &index));
    checker.OnVertex(p, index, v.line, v.point);
  }
}

// Puts `input` into `stores` and reports it to `checker` as the input
// `name`, as a reader without point numbers would.
void Feed(const HandInput& input, SurveyStores& stores, Checker& checker,
          const std::string& name = "町.zip/a.xml") {
  checker.BeginFile(name);
  checker.OnBegin(0, "筆");
  for (const auto& [key, f] : input.findings) checker.OnFinding(key, f);
  for (const HandPoint& pt : input.points) {
    int32_t index = 0;
    if (pt.boundary) {
      TFTenRec rec{0, 0, pt.x * 1000, pt.y * 1000};
      ASSERT_TRUE(stores.ften.Pool().PoolAppend(pt.name, &rec.NameOfs, &rec.NameLen));
      ASSERT_TRUE(stores.ften.AddFTen(rec, &index));
    } else {
      ASSERT_TRUE(stores.zten.AddZTen(TZTenRec{0, 0, pt.x * 1000, pt.y * 1000}, pt.name, &index));
    }
    checker.OnFinalPoint(pt.boundary, index, pt.line, pt.point, false);
  }
  for (const HandParcel& parcel : input.parcels) {
    int32_t p = 0;
    ASSERT_TRUE(stores.fude.AddFude(parcel.name, &p));
    checker.OnParcel(p, parcel.line, true);
    FeedRing(parcel.outer, false, p, stores, checker);
    for (const auto& hole : parcel.holes) FeedRing(hole, true, p, stores, checker);
    TFudeRec rec = stores.fude.Get(p);
    FudeLabelPos(stores, p, &rec.LabelX, &rec.LabelY);
    stores.fude.PutFude(p, rec);
  }
  checker.OnEnd();
}

// A finding as the report shows it: "line/line2 「subject」message".
std::vector<std::string> Texts(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const Finding& f : findings) {
    out.push_back(std::to_string(f.line) + "/" + std::to_string(f.line2) + " 「" +
                  Cp932ToUtf8Lossy(f.subject) + "」" + f.message);
  }
  return out;
}

std::vector<std::string> Check(const HandInput& input, const std::string& coordsys = "") {
  SurveyStores stores;
  Checker checker(stores, "");
  Feed(input, stores, checker);
  checker.SetCoordSys(coordsys);
  return Texts(checker.SortedFindings());
}

// A square of side 10 m with its lower left corner at (x, y), its corners
// the points key .. key + 3 (0: given directly) stated on the lines from
// `line` on.
std::vector<HandVertex> Square(int32_t x, int32_t y, int32_t key, int64_t line) {
  const auto k = [&](int32_t i) { return key == 0 ? 0 : key + i; };
  return {{x, y, k(0), line},
          {x + 10, y, k(1), line + 1},
          {x + 10, y + 10, k(2), line + 2},
          {x, y + 10, k(3), line + 3}};
}

TEST(CheckerInputTest, FindingsOfAReaderWithoutPointNumbers) {
  struct Case {
    const char* name;
    HandInput input;
    std::vector<std::string> findings;
  };
  const std::vector<Case> cases = {
      // Nothing read at all (a file of header lines): the tables are
      // empty, which the report says rather than a bare 変換終了.
      {"neither points nor parcels", {{}, {}, {}}, {"0/0 「」点も区画 (筆) もありません: テーブルは空です"}},
      {"two points at one place, named by their names",
       {{{"a", 5, 5, true, 12}, {"b", 6, 5, false, 20}, {"c", 5, 5, false, 30}}, {}, {}},
       {"0/0 「」点はありますが、区画 (筆) がありません",
        "30/12 「c」「a」(行 12) と同じ座標です"}},
      {"a point 300 km from the origin",
       {{{"far", 300001, 0, true, 7}}, {}, {}},
       {"0/0 「」点はありますが、区画 (筆) がありません",
        "7/0 「far」座標が平面直角座標系の原点から 300 km 以上離れています (X=0.000, Y=300001.000)"}},
      // Two squares side by side sharing the points 2,000,001 and
      // 2,000,002 (ordinals beyond SIMA's 999,999).
      {"neighbours sharing points of high ordinals",
       {{},
        {{"1", 100, Square(0, 0, 2000000, 101), {}},
         {"2", 200, {{10, 0, 2000001, 201}, {20, 0, 3, 202}, {20, 10, 4, 203}, {10, 10, 2000002, 204}}, {}}},
        {}},
       {}},
      {"neighbours sharing no point",
       {{}, {{"1", 100, Square(0, 0, 0, 101), {}}, {"2", 200, Square(10, 0, 0, 201), {}}}, {}},
       {"0/0 「」どの筆界点も二つ以上の筆に共有されていません"}},
      {"an overlap, named by the lines of the parcel records",
       {{}, {{"1", 100, Square(0, 0, 1, 101), {}}, {"2", 200, Square(5, 5, 1, 201), {}}}, {}},
       {"200/100 「2」区画「1」(行 100) と重なっています"}},
      // A name holding a control character (a map XML's text may) is
      // quoted with the character's code.
      {"a point named with a control character",
       {{{"a\x10", 5, 5, true, 12}, {"c", 5, 5, false, 30}}, {}, {}},
       {"0/0 「」点はありますが、区画 (筆) がありません", "30/12 「c」「a\\x10」(行 12) と同じ座標です"}},
      {"an overlap with a parcel named with a control character",
       {{}, {{"1\x10", 100, Square(0, 0, 1, 101), {}}, {"2", 200, Square(5, 5, 1, 201), {}}}, {}},
       {"200/100 「2」区画「1\\x10」(行 100) と重なっています"}},
      {"a bow tie, named by the lines of its vertices",
       {{}, {{"x", 100, {{0, 0, 1, 101}, {10, 10, 2, 102}, {10, 0, 3, 103}, {0, 20, 4, 104}}, {}}}, {}},
       {"101/103 「x」区画の辺 (行 101～102) と辺 (行 103～104) が交差しています"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Check(c.input), c.findings) << c.name;
}

// A rectangle (x0, y0) .. (x1, y1), counter-clockwise from its lower left
// corner, its corners the points key .. key + 3 (0: given directly)
// stated on the lines from `line` on.
std::vector<HandVertex> Rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t key,
                             int64_t line) {
  const auto k = [&](int32_t i) { return key == 0 ? 0 : key + i; };
  return {{x0, y0, k(0), line}, {x1, y0, k(1), line + 1}, {x1, y1, k(2), line + 2}, {x0, y1, k(3), line + 3}};
}

// Parcel A: 0..30 square (points 1..4, lines 101..104) with one hole
// 10..20 (points 11..14, lines 105..108), its record on line 100.
HandParcel WithHole() { return {"A", 100, Rect(0, 0, 30, 30, 1, 101), {Rect(10, 10, 20, 20, 11, 105)}}; }

// Parcel A: the outer ring 0..w square and these holes.
HandParcel Holed(int32_t w, std::vector<std::vector<HandVertex>> holes) {
  return {"A", 100, Rect(0, 0, w, w, 1, 101), std::move(holes)};
}

TEST(CheckerInputTest, ParcelsWithHoles) {
  struct Case {
    const char* name;
    std::vector<HandParcel> parcels;
    std::vector<std::string> findings;
  };
  const std::string no_shared = "0/0 「」どの筆界点も二つ以上の筆に共有されていません";
  const std::vector<Case> cases = {
      {"a parcel with a hole", {WithHole()}, {}},
      {"a parcel filling another's hole", {WithHole(), {"B", 200, Rect(10, 10, 20, 20, 11, 201), {}}}, {}},
      {"a parcel inside another's hole", {WithHole(), {"B", 200, Rect(12, 12, 18, 18, 0, 201), {}}},
       {no_shared}},
      {"a parcel in the hole touching its corner",
       {WithHole(), {"B", 200, {{10, 10, 11, 201}, {15, 10, 0, 202}, {15, 15, 0, 203}, {10, 15, 0, 204}}, {}}},
       {}},
      {"a parcel reaching out of the hole into the parcel",
       {WithHole(), {"B", 200, Rect(15, 15, 25, 25, 0, 201), {}}},
       {no_shared, "200/100 「B」区画「A」(行 100) と重なっています"}},
      {"a parcel covering the hole and more", {WithHole(), {"B", 200, Rect(5, 5, 25, 25, 0, 201), {}}},
       {no_shared, "200/100 「B」区画「A」(行 100) と重なっています"}},
      // The two quadrilaterals of CheckerTest's kTouchingCorners (ten
      // times as large): they overlap where each has a corner on the
      // other's side, which only the pieces of those sides show. B's hole
      // lies far from A.
      {"outlines overlapping only between corners on sides, one with a hole",
       {{"A", 100, {{-400, 0, 1, 101}, {40, 0, 2, 102}, {80, 40, 3, 103}, {0, 40, 4, 104}}, {}},
        {"B", 200, {{40, -400, 5, 201}, {40, 40, 6, 202}, {0, 80, 7, 203}, {0, 0, 8, 204}},
         {{{34, -300, 0, 205}, {38, -300, 0, 206}, {38, -280, 0, 207}}}}},
       {no_shared, "200/100 「B」区画「A」(行 100) と重なっています"}},
      {"a parcel without the hole over one with it",
       {WithHole(), {"B", 200, Rect(0, 0, 30, 30, 1, 201), {}}},
       {"200/100 「B」区画「A」(行 100) と重なっています"}},
      {"a hole outside the outer ring", {Holed(10, {Rect(20, 20, 30, 30, 0, 105)})},
       {"105/100 「A」区画の穴 (行 105) が外周の内側に収まっていません"}},
      {"a hole crossing the outer ring", {Holed(10, {Rect(5, 5, 15, 15, 0, 105)})},
       {"105/100 「A」区画の穴 (行 105) が外周の内側に収まっていません"}},
      {"a hole touching the outer ring at a point",
       {Holed(30, {{{15, 0, 0, 105}, {20, 5, 0, 106}, {15, 10, 0, 107}, {10, 5, 0, 108}}})},
       {}},
      {"two holes overlapping", {Holed(40, {Rect(5, 5, 20, 20, 0, 105), Rect(10, 10, 25, 25, 0, 109)})},
       {"109/105 「A」区画の穴 (行 109) が穴 (行 105) と重なっています"}},
      {"one hole inside another", {Holed(40, {Rect(5, 5, 30, 30, 0, 105), Rect(10, 10, 20, 20, 0, 109)})},
       {"109/105 「A」区画の穴 (行 109) が穴 (行 105) と重なっています"}},
      {"two holes sharing a side", {Holed(40, {Rect(5, 5, 15, 15, 0, 105), Rect(15, 5, 25, 15, 0, 109)})},
       {}},
      {"a hole of area zero", {Holed(30, {{{5, 5, 0, 105}, {10, 10, 0, 106}, {15, 15, 0, 107}}})},
       {"105/0 「A」区画の穴の面積が 0 です"}},
      {"a hole crossing itself",
       {Holed(30, {{{5, 5, 0, 105}, {15, 15, 0, 106}, {15, 5, 0, 107}, {5, 25, 0, 108}}})},
       {"105/107 「A」区画の穴の辺 (行 105～106) と辺 (行 107～108) が交差しています"}},
      {"a hole with a point twice",
       {Holed(30, {{{5, 5, 0, 105}, {15, 5, 0, 106}, {15, 5, 0, 107}, {15, 15, 0, 108}, {5, 15, 0, 109}}})},
       {"107/106 「A」同じ位置の点が続いています (行 106 と 行 107)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Check({{}, c.parcels, {}}), c.findings) << c.name;
}

TEST(CheckerInputTest, TheReadersFindingsAreCappedByTheirKey) {
  HandInput input;
  Finding cut;
  cut.line = 3;
  cut.message = "値を切り詰めました";
  for (int i = 0; i < Checker::kMaxPerKind + 2; ++i) input.findings.push_back({FindingKey::kValueCut, cut});
  Finding left_out;
  left_out.kind = FindingKind::kInfo;
  left_out.message = "地区外の筆 2 筆を除きました";
  input.findings.push_back({FindingKey::kLeftOut, left_out});
  input.parcels = {{"1", 100, Square(0, 0, 0, 101), {}}};  // tables not empty
  SurveyStores stores;
  Checker checker(stores, "");
  Feed(input, stores, checker, "町.zip/b.xml");
  const std::vector<Finding> found = checker.SortedFindings();
  ASSERT_EQ(found.size(), static_cast<size_t>(Checker::kMaxPerKind) + 2);
  EXPECT_EQ(found[0].file, "町.zip/b.xml");
  EXPECT_EQ(found[0].message, left_out.message);
  EXPECT_EQ(found[1].message, "同じ種類の指摘がほかに 2 件あります (省略しました)");
  EXPECT_EQ(found.back().message, cut.message);
  EXPECT_EQ(checker.Warnings(), Checker::kMaxPerKind);
}

TEST(CheckerInputTest, TheCoordinateSystemCanBeSetAfterReading) {
  HandInput input;
  input.points = {{"a", -10, -10, false, 3}, {"b", 10, 10, false, 4}};
  const std::vector<std::string> f = Check(input, "8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0], "0/0 「」データの中心 (X=0.000, Y=0.000) は北緯 36.000000°、東経 139.833333° です");
}

TEST(CheckerInputTest, TheAreaListCountsCornersWithoutTheRepeat) {
  HandInput input;
  input.parcels = {{"1", 100, Square(0, 0, 1, 101), {}}};
  SurveyStores stores;
  Checker checker(stores, "");
  Feed(input, stores, checker);
  std::string csv;
  ASSERT_TRUE(Cp932ToUtf8(AreasCsv(stores, checker), &csv));
  EXPECT_EQ(csv, "地番,地積(m2),頂点数,ファイル,行\r\n\"1\",100.00,4,\"町.zip/a.xml\",100\r\n");
}

// Roads (long thin parcels, some at an angle, whose boxes span the area),
// a frame round everything and a square in the middle over a grid of lots:
// the overlaps the check finds are those an independent test finds. Every
// parcel is convex, so two overlap exactly when no edge of either has
// both on its sides (with touching allowed): the separating axis test.
TEST(CheckerInputTest, OverlapsOfLongParcelsAcrossLotsAgreeWithSeparatingAxes) {
  using Poly = std::vector<std::pair<int64_t, int64_t>>;
  std::vector<Poly> polys;
  for (int64_t y = 0; y < 120; y += 10) {
    for (int64_t x = 0; x < 120; x += 10) polys.push_back({{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}});
  }
  // Strips from (x0, y0) to (x1, y1), half as wide as `w` across.
  const auto strip = [](int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t wx, int64_t wy) {
    return Poly{{x0 - wx, y0 - wy}, {x1 - wx, y1 - wy}, {x1 + wx, y1 + wy}, {x0 + wx, y0 + wy}};
  };
  polys.push_back(strip(-5, -3, 125, 121, 2, -2));   // diagonal
  polys.push_back(strip(-5, 118, 125, 2, 2, 2));     // the other diagonal
  polys.push_back(strip(-5, 40, 125, 60, 0, 3));     // shallow
  polys.push_back(strip(-5, 45, 125, 65, 0, 3));     // beside it, crossing neither lot line alike
  polys.push_back(strip(30, -5, 33, 125, 3, 0));     // steep
  polys.push_back(strip(-5, 30, 125, 30, 0, 2));     // along a row of lot lines
  polys.push_back(strip(60, -5, 60, 125, 5, 0));     // along a column, ten wide
  polys.push_back({{-10, -10}, {130, -10}, {130, 130}, {-10, 130}});  // a frame round all
  polys.push_back({{200, 200}, {260, 200}, {260, 205}, {200, 205}});  // far away
  polys.push_back({{50, 50}, {70, 50}, {70, 70}, {50, 70}});          // a square on lots
  polys.push_back({{-8, 50}, {-6, 50}, {-6, 52}, {-8, 52}});          // inside the frame at its side
  // Interiors overlap: no edge normal separates the two.
  const auto separated = [](const Poly& a, const Poly& b) {
    for (const Poly* p : {&a, &b}) {
      for (size_t k = 0; k < p->size(); ++k) {
        const auto [x0, y0] = (*p)[k];
        const auto [x1, y1] = (*p)[(k + 1) % p->size()];
        const int64_t nx = y0 - y1, ny = x1 - x0;
        const auto span = [&](const Poly& q) {
          int64_t lo = INT64_MAX, hi = INT64_MIN;
          for (const auto& [x, y] : q) {
            lo = std::min(lo, nx * x + ny * y);
            hi = std::max(hi, nx * x + ny * y);
          }
          return std::pair(lo, hi);
        };
        const auto [alo, ahi] = span(a);
        const auto [blo, bhi] = span(b);
        if (ahi <= blo || bhi <= alo) return true;
      }
    }
    return false;
  };
  std::vector<std::string> expected;
  HandInput input;
  for (size_t i = 0; i < polys.size(); ++i) {
    HandParcel parcel{"p" + std::to_string(i), static_cast<int64_t>(1000 * (i + 1)), {}, {}};
    for (const auto& [x, y] : polys[i]) {
      parcel.outer.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y), 0, parcel.line + 1});
    }
    input.parcels.push_back(parcel);
    for (size_t j = 0; j < i; ++j) {
      if (!separated(polys[i], polys[j])) expected.push_back("p" + std::to_string(i) + "/p" + std::to_string(j));
    }
  }
  std::vector<std::string> found;
  for (const std::string& f : Check(input)) {
    const size_t open = f.find("」区画「"), close = f.rfind("」(");
    if (f.find("重なって") == std::string::npos || open == std::string::npos) continue;
    const size_t subject = f.find("「") + std::string("「").size();
    found.push_back(f.substr(subject, open - subject) + "/" +
                    f.substr(open + std::string("」区画「").size(), close - open - std::string("」区画「").size()));
  }
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  EXPECT_GT(expected.size(), 150u);  // most roads cross many lots
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace sima2mif
