// The check pass: small SIMA files with the findings each must produce.
#include "check/checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/cp932.h"
#include "sima/sima_reader.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

// A 3 x 3 grid of points 10 m apart, on lines 1 to 9: point n lies at
// easting 10 * ((n - 1) % 3), northing 10 * ((n - 1) / 3).
//   7 8 9
//   4 5 6
//   1 2 3
const std::string kGrid =
    "A01,1,a,0,0\r\nA01,2,b,0,10\r\nA01,3,c,0,20\r\n"
    "A01,4,d,10,0\r\nA01,5,e,10,10\r\nA01,6,f,10,20\r\n"
    "A01,7,g,20,0\r\nA01,8,h,20,10\r\nA01,9,i,20,20\r\n";

// Eight points, for outlines that meet only where a vertex of one lies on
// an edge of the other (easting, northing): A 1 (-40,0) 2 (4,0) 3 (8,4)
// 4 (0,4); B 5 (4,-40) 6 (4,4) 7 (0,8) 8 (0,0).
const std::string kTouchingCorners =
    "A01,1,a1,0,-40\r\nA01,2,a2,0,4\r\nA01,3,a3,4,8\r\nA01,4,a4,4,0\r\n"
    "A01,5,b1,-40,4\r\nA01,6,b2,4,4\r\nA01,7,b3,8,0\r\nA01,8,b4,0,0\r\n";

// A block of type 1 named `name` over the points, with or without D99.
std::string Block(const std::string& name, std::vector<int> points, bool d99 = true) {
  std::string s = "D00,1," + name + ",1,\r\n";
  for (int n : points) s += "B01," + std::to_string(n) + ",\r\n";
  if (d99) s += "D99,\r\n";
  return s;
}

struct Expected {
  FindingKind kind;
  int64_t line;
  int64_t line2;
  std::string subject;  // UTF-8
  bool operator==(const Expected&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Expected& e) {
  return os << (e.kind == FindingKind::kWarning ? "警告" : "情報") << " line " << e.line << "/"
            << e.line2 << " 「" << e.subject << "」";
}

struct Case {
  const char* name;
  std::string sima;
  std::vector<Expected> findings;  // all but the encoding, in report order
};

std::vector<Finding> Check(const std::string& sima, const std::string& coordsys = "") {
  NullUi ui;
  SurveyStores stores;
  Checker checker(stores, coordsys);
  checker.BeginFile("t.sim");
  ReadSimaText(sima, "t.sim", stores, ui, &checker);
  return checker.SortedFindings();
}

std::vector<Expected> Summarize(const std::vector<Finding>& findings) {
  std::vector<Expected> out;
  for (const Finding& f : findings) {
    if (f.message.find("文字コード") != std::string::npos) continue;
    out.push_back({f.kind, f.line, f.line2, Cp932ToUtf8Lossy(f.subject)});
  }
  return out;
}

// A parcel's corners (easting, northing).
using Corners = std::vector<std::pair<int, int>>;

// Parcels drawn by their corners, made into a file whose points are the
// corners (one point for each place), for the check's overlap findings.
struct Sheet {
  std::vector<std::pair<std::string, Corners>> parcels;
  // The overlapping pairs the check reports, as "later/earlier".
  std::vector<std::string> Overlaps() {
    std::map<std::pair<int, int>, int> numbers;
    std::string points, blocks;
    for (const auto& [name, corners] : parcels) {
      for (const auto& c : corners) {
        if (numbers.count(c)) continue;
        const int n = static_cast<int>(numbers.size()) + 1;
        numbers[c] = n;
        points += "A01," + std::to_string(n) + ",p," + std::to_string(c.second) + "," +
                  std::to_string(c.first) + "\r\n";
      }
    }
    for (const auto& [name, corners] : parcels) {
      blocks += "D00,1," + name + ",1,\r\n";
      for (const auto& c : corners) blocks += "B01," + std::to_string(numbers[c]) + ",\r\n";
      blocks += "D99,\r\n";
    }
    std::vector<std::string> found;
    for (const Finding& f : Check(points + blocks)) {
      const size_t quote = f.message.find("」");
      if (f.message.find("重なって") == std::string::npos || quote == std::string::npos) continue;
      found.push_back(Cp932ToUtf8Lossy(f.subject) + "/" + f.message.substr(std::string("区画「").size(), quote - std::string("区画「").size()));
    }
    return found;
  }
};

constexpr FindingKind W = FindingKind::kWarning;
constexpr FindingKind I = FindingKind::kInfo;

TEST(CheckerTest, FindingsOfSmallFiles) {
  const std::vector<Case> cases = {
      {"four squares sharing their sides", kGrid + Block("1-1", {1, 2, 5, 4}) +
           Block("1-2", {2, 3, 6, 5}) + Block("1-3", {4, 5, 8, 7}) + Block("1-4", {5, 6, 9, 8}),
       {}},
      // Legal: two lobes meeting in one vertex (5), the outline touching
      // itself without crossing. Also legal: the writer repeating the first
      // point before D99, and a point defined twice alike.
      {"a ring touching itself at a vertex", kGrid + Block("1", {1, 2, 5, 6, 9, 8, 5, 4}) +
           Block("2", {2, 3, 6, 5, 2}) + "A01,5,e,10,10\r\n",
       {}},
      {"a point redefined with other coordinates", kGrid + "A01,5,e,10,11\r\n",
       {{I, 0, 0, ""}, {W, 10, 5, "5 e"}}},
      {"a point redefined with another name", kGrid + "A01,5,E,10,10\r\n",
       {{I, 0, 0, ""}, {W, 10, 5, "5 E"}}},
      {"two numbers at the same coordinates", kGrid + "A01,10,j,10.000,10\r\n",
       {{I, 0, 0, ""}, {W, 10, 5, "10 j"}}},
      {"the file ends in an open block", kGrid + Block("1-1", {1, 2, 5, 4}, false),
       {{W, 10, 0, "1-1"}}},
      {"a D00 inside an open block", kGrid + Block("1-1", {1, 2, 5, 4}, false) +
           Block("1-2", {2, 3, 6, 5}),
       {{W, 15, 10, "1-1"}}},
      {"a D99 without a block", kGrid + "D99,\r\n", {{I, 0, 0, ""}, {W, 10, 0, ""}}},
      {"a B01 after D99", kGrid + Block("1-1", {1, 2, 5, 4}) + "B01,9,\r\n",
       {{W, 16, 0, "9"}}},
      {"fewer than three distinct vertices", kGrid + Block("x", {1, 2, 1}), {{W, 10, 0, "x"}}},
      {"zero area", kGrid + Block("x", {1, 2, 3}), {{W, 10, 0, "x"}}},
      {"the same point twice in a row", kGrid + Block("1-1", {1, 2, 2, 5, 4}),
       {{W, 13, 12, "1-1"}}},
      {"a bow tie", kGrid + Block("bow", {1, 3, 8, 6}), {{W, 12, 14, "bow"}}},
      // Records the reader skips (lines 12 and 15) between the B01 lines:
      // the vertices' lines are not consecutive.
      {"lines between the vertices", kGrid + "D00,1,bow,1,\r\nB01,1,\r\nZ00,memo,\r\nB01,3,\r\n"
           "B01,3,\r\nZ00,memo,\r\nB01,8,\r\nB01,6,\r\nD99,\r\n",
       {{W, 14, 13, "bow"}, {W, 14, 17, "bow"}}},
      // A group of three at one place, the lowest number a boundary point
      // read first, the others control points read in falling number.
      {"three numbers at the same coordinates", kGrid + Block("1-1", {1, 2, 5, 4}) +
           "A01,12,x,10,10\r\nA01,11,y,10.000,10.0\r\n",
       {{W, 16, 5, "12 x"}, {W, 17, 5, "11 y"}}},
      {"a parcel inside another, sharing sides", kGrid + Block("big", {1, 3, 9, 7}) +
           Block("small", {5, 6, 9, 8}),
       {{W, 16, 10, "small"}}},
      // B has A's side 5-2 too, and reaches into A through A's corners 4
      // and 5 (no edges cross): only B's corner 20 inside A tells.
      {"neighbours sharing a side and overlapping elsewhere",
       kGrid + "A01,20,z,5,5\r\n" + Block("A", {1, 2, 5, 4}) + Block("B", {2, 3, 9, 7, 4, 20, 5}),
       {{W, 17, 11, "B"}}},
      // Two quadrilaterals overlapping in the square 0..4 x 0..4 (easting,
      // northing): each corner of the square is a vertex of one lying on
      // an edge of the other, every vertex and every edge's midpoint of
      // both is on or outside the other, and no edges cross.
      {"outlines overlapping with every vertex on or outside the other", kTouchingCorners +
           Block("A", {1, 2, 3, 4}) + Block("B", {5, 6, 7, 8}),
       {{I, 0, 0, ""}, {W, 15, 9, "B"}}},
      // The same with B's outline also running back along A's lower side.
      {"and with a side running along the other's", kTouchingCorners +
           Block("A", {1, 2, 3, 4}) + Block("B", {5, 6, 7, 8, 1}),
       {{W, 15, 9, "B"}}},
      // Neighbours whose common side has a vertex on one only: no finding.
      {"a vertex of one on the other's side", kTouchingCorners + "A01,9,c,-20,0\r\n" +
           Block("A", {1, 2, 3, 4}) + Block("C", {1, 9, 2, 8}),
       {}},
      {"two equal outlines", kGrid + Block("A", {1, 2, 5, 4}) + Block("B", {2, 5, 4, 1}),
       {{W, 16, 10, "B"}}},
      {"edges crossing", kGrid + Block("A", {1, 3, 6, 4}) + Block("B", {2, 8, 7}),
       {{I, 0, 0, ""}, {W, 16, 10, "B"}}},
      {"two parcels with one name", kGrid + Block("7-1", {1, 2, 5, 4}) + Block("7-1", {2, 3, 6, 5}),
       {{W, 16, 10, "7-1"}}},
      {"a point 300 km from the origin", "A01,1,far,300000.001,0\r\nA01,2,near,-299999.999,0\r\n",
       {{I, 0, 0, ""}, {W, 1, 0, "1 far"}}},
      {"parcels sharing no point", kGrid + "A01,11,k,100,100\r\nA01,12,l,100,110\r\n"
           "A01,13,m,110,110\r\n" + Block("1", {1, 2, 5}) + Block("2", {11, 12, 13}),
       {{I, 0, 0, ""}}},
  };
  for (const Case& c : cases) {
    const std::vector<Finding> found = Check(c.sima);
    std::string messages;
    for (const Finding& f : found) messages += FindingText(f) + "\n";
    EXPECT_EQ(Summarize(found), c.findings) << c.name << "\n" << messages;
  }
}

TEST(CheckerTest, EncodingAndSubstitution) {
  const std::vector<Finding> f = Check("A01,1,境界😀,0,0\r\n");
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].kind, FindingKind::kInfo);
  EXPECT_NE(f[0].message.find("UTF-8"), std::string::npos) << f[0].message;
  EXPECT_EQ(f[1].kind, FindingKind::kInfo);  // no parcel
  EXPECT_EQ(f[2].kind, FindingKind::kWarning);
  EXPECT_EQ(f[2].line, 1);
  EXPECT_EQ(f[2].subject, Sjis("境界") + "\x81\xAC");
}

TEST(CheckerTest, CentreOfTheDataInLatitudeAndLongitude) {
  // Zone IX's origin is 36° N 139°50' E; 100 km east of zone XIX's origin
  // (26° N 154° E) lies beyond 154° E.
  const std::string ix = "8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0";
  const std::string xix = "8, 152, 7, 154, 26, 0.9999, 0, 0";
  std::vector<Finding> f = Check("A01,1,a,-10,-10\r\nA01,2,b,10,10\r\n", ix);
  std::vector<Finding> centre;
  for (const Finding& x : f) {
    if (x.message.find("中心") != std::string::npos) centre.push_back(x);
  }
  ASSERT_EQ(centre.size(), 1u);
  EXPECT_EQ(centre[0].kind, FindingKind::kInfo);
  EXPECT_NE(centre[0].message.find("北緯 36.000000°、東経 139.833333°"), std::string::npos)
      << centre[0].message;
  EXPECT_EQ(Summarize(Check("A01,1,a,0,100000\r\n", xix)),
            (std::vector<Expected>{{I, 0, 0, ""}, {W, 0, 0, ""}, {I, 0, 0, ""}}));
  // No zone: no centre.
  for (const Finding& x : Check("A01,1,a,0,100000\r\n")) {
    EXPECT_EQ(x.message.find("中心"), std::string::npos);
  }
}

TEST(CheckerTest, ReportAndAreaList) {
  NullUi ui;
  SurveyStores stores;
  Checker checker(stores, "");
  checker.BeginFile("a.sim");
  ReadSimaText(kGrid + Block("1-1", {1, 2, 5, 4}) + Block("1\"2", {2, 3, 9, 5}), "a.sim", stores, ui,
               &checker);
  checker.BeginFile("b.sim");
  ReadSimaText(kGrid + "D99\r\n", "b.sim", stores, ui, &checker);
  EXPECT_EQ(checker.Warnings(), 1);
  std::string csv;
  ASSERT_TRUE(Cp932ToUtf8(FindingsCsv(checker.SortedFindings()), &csv));
  EXPECT_EQ(csv,
            "種別,ファイル,行,関連行,対象,内容\r\n"
            "\"情報\",\"a.sim\",,,\"\",\"文字コード ASCII (CP932 と同じ) として読みました\"\r\n"
            "\"情報\",\"b.sim\",,,\"\",\"文字コード ASCII (CP932 と同じ) として読みました\"\r\n"
            "\"情報\",\"b.sim\",,,\"\",\"点はありますが、区画 (D00～D99) がありません\"\r\n"
            "\"警告\",\"b.sim\",10,,\"\",\"D99 に対応する D00 がありません\"\r\n");
  ASSERT_TRUE(Cp932ToUtf8(AreasCsv(stores, checker), &csv));
  // 1"2: 2 (10,0), 3 (20,0), 9 (20,20), 5 (10,10): 150 m².
  EXPECT_EQ(csv,
            "地番,地積(m2),頂点数,ファイル,行\r\n"
            "\"1-1\",100.00,4,\"a.sim\",10\r\n"
            "\"1\"\"2\",150.00,4,\"a.sim\",16\r\n");
  const std::vector<Finding> f = checker.SortedFindings();
  EXPECT_EQ(FindingText(f[3]), "b.sim:10: 警告: D99 に対応する D00 がありません");
}

// Rings of more than 64 corners are swept, not tested pair by pair: random
// rings on a small grid (collinear edges, touching corners, vertical edges,
// points visited twice) against every pair of edges tested directly.
TEST(CheckerTest, SelfCrossingsOfLargeRingsAgreeWithEveryPair) {
  struct Pt {
    int64_t x, y;
  };
  const auto orient = [](Pt a, Pt b, Pt c) {
    const int64_t d = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
  };
  const auto proper = [&](Pt a, Pt b, Pt c, Pt d) {
    const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    return o1 != 0 && o2 != 0 && o1 != o2 && o3 != 0 && o4 != 0 && o3 != o4;
  };
  // Point n (1..144) of a 12 x 12 grid, 1 m apart: easting (n - 1) % 12,
  // northing (n - 1) / 12.
  std::string points;
  for (int n = 1; n <= 144; ++n) {
    points += "A01," + std::to_string(n) + ",p," + std::to_string((n - 1) / 12) + "," +
              std::to_string((n - 1) % 12) + "\r\n";
  }
  const auto at = [](int n) { return Pt{(n - 1) % 12, (n - 1) / 12}; };
  std::mt19937 random(20261215);
  int crossing = 0, simple = 0;
  for (int round = 0; round < 2000; ++round) {
    const int corners = 65 + static_cast<int>(random() % 60);
    std::vector<int> ring;
    if (round % 4 != 0) {
      // Around a centre by angle (without crossings, but with spikes along
      // one ray and corners touching), then one corner moved: a crossing
      // or a few, or none.
      std::vector<std::pair<double, int>> by_angle;
      const double cx = 3.5 + static_cast<double>(random() % 5), cy = 3.5 + static_cast<double>(random() % 5);
      for (int k = 0; k < corners; ++k) {
        const int n = 1 + static_cast<int>(random() % 144);
        const Pt p = at(n);
        by_angle.push_back({std::atan2(static_cast<double>(p.y) - cy, static_cast<double>(p.x) - cx), n});
      }
      std::sort(by_angle.begin(), by_angle.end());
      for (const auto& [angle, n] : by_angle) ring.push_back(n);
      if (round % 4 != 1) ring[random() % ring.size()] = 1 + static_cast<int>(random() % 144);
    } else {
      for (int k = 0; k < corners; ++k) ring.push_back(1 + static_cast<int>(random() % 144));
    }
    // What the checker looks at: no two equal points in a row (reported
    // apart), the last not the first again.
    std::vector<int> kept;
    for (int n : ring) {
      if (kept.empty() || at(kept.back()).x != at(n).x || at(kept.back()).y != at(n).y) kept.push_back(n);
    }
    while (kept.size() > 1 && at(kept.back()).x == at(kept[0]).x && at(kept.back()).y == at(kept[0]).y) {
      kept.pop_back();
    }
    if (kept.size() <= 64) continue;
    const size_t m = kept.size();
    int64_t twice_area = 0;
    for (size_t k = 0; k < m; ++k) {
      const Pt a = at(kept[k]), b = at(kept[(k + 1) % m]);
      twice_area += a.x * b.y - b.x * a.y;
    }
    if (twice_area == 0) continue;  // not looked at for crossings
    bool expected = false;
    for (size_t i = 0; i < m && !expected; ++i) {
      for (size_t j = i + 1; j < m && !expected; ++j) {
        expected = proper(at(kept[i]), at(kept[(i + 1) % m]), at(kept[j]), at(kept[(j + 1) % m]));
      }
    }
    std::string sima = points + "D00,1,r,1,\r\n";
    for (int n : kept) sima += "B01," + std::to_string(n) + ",\r\n";
    sima += "D99,\r\n";
    const int64_t first_line = 146;  // of the first B01
    bool found = false;
    for (const Finding& f : Check(sima)) {
      if (f.message.find("交差しています") == std::string::npos) continue;
      found = true;
      // The two edges named do cross.
      const size_t i = static_cast<size_t>(f.line - first_line);
      const size_t j = static_cast<size_t>(f.line2 - first_line);
      ASSERT_LT(i, m);
      ASSERT_LT(j, m);
      EXPECT_TRUE(proper(at(kept[i]), at(kept[(i + 1) % m]), at(kept[j]), at(kept[(j + 1) % m])))
          << "round " << round << ": edges " << i << " and " << j;
    }
    EXPECT_EQ(found, expected) << "round " << round;
    (expected ? crossing : simple) += 1;
  }
  // Both kinds were seen often enough to mean something.
  EXPECT_GT(crossing, 50);
  EXPECT_GT(simple, 50);
}

// Parcels beside a ring of many corners (which the overlap test looks at
// through a grid of its edges): a U of 160 corners, 1 m apart, and small
// parcels in and around it, each sharing the U's points where it touches.
TEST(CheckerTest, OverlapsWithARingOfManyCorners) {
  // The U: x 0..30, y 0..30, its notch x 10..20, y 10..30.
  Corners u;
  const Corners turns = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
  for (size_t t = 0; t < turns.size(); ++t) {
    auto [x, y] = turns[t];
    const auto [tx, ty] = turns[(t + 1) % turns.size()];
    while (x != tx || y != ty) {
      u.push_back({x, y});
      x += (tx > x) - (tx < x);
      y += (ty > y) - (ty < y);
    }
  }
  ASSERT_EQ(u.size(), 160u);
  Sheet around;
  around.parcels = {
      {"U", u},
      {"notch", {{12, 15}, {18, 15}, {18, 25}, {12, 25}}},            // in the notch: outside
      {"inner-side", {{10, 12}, {10, 20}, {8, 20}, {8, 12}}},         // inside U, on the notch's side
      {"beside-notch", {{12, 28}, {10, 28}, {10, 22}, {12, 22}}},     // in the notch, on its side
      {"below", {{0, 0}, {0, -5}, {30, -5}, {30, 0}}},                // under U's 30 corners of side
      {"inside", {{2, 2}, {4, 2}, {4, 4}, {2, 4}}},                   // within U, apart from it
      {"crossing", {{25, 25}, {35, 25}, {35, 35}, {25, 35}}},         // across U's corner
      {"spear", {{19, 19}, {45, 20}, {19, 21}}},  // through U's arm, no corner in it
  };
  EXPECT_EQ(around.Overlaps(),
            (std::vector<std::string>{"inner-side/U", "inside/U", "crossing/U", "spear/U"}));
  // The U inside a parcel of four corners.
  Sheet framed;
  framed.parcels = {{"frame", {{-5, -5}, {35, -5}, {35, 35}, {-5, 35}}}, {"U", u}};
  EXPECT_EQ(framed.Overlaps(), (std::vector<std::string>{"U/frame"}));
}

// Blocks of lots that share their sides, apart from one another, and
// parcels that overlap the lots or each other beside them, or blocks laid
// over each other: each overlap found once, in the report's order, and
// none between lots of a block.
TEST(CheckerTest, OverlapsBesideBlocksOfLots) {
  Sheet sheet;
  const auto block = [&](const std::string& name, int x0) {
    for (int k = 0; k < 4; ++k) {
      const int x = x0 + 10 * (k % 2), y = 10 * (k / 2);
      sheet.parcels.push_back(
          {name + std::to_string(k + 1), {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}}});
    }
  };
  block("a", 0);
  sheet.parcels.push_back({"a1-again", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
  block("b", 100);
  sheet.parcels.push_back({"over", {{105, 5}, {115, 5}, {115, 15}, {105, 15}}});
  block("c", 300);
  sheet.parcels.push_back({"x", {{200, 0}, {210, 0}, {210, 10}, {200, 10}}});
  sheet.parcels.push_back({"y", {{205, 5}, {215, 5}, {215, 15}, {205, 15}}});
  EXPECT_EQ(sheet.Overlaps(), (std::vector<std::string>{"a1-again/a1", "over/b1", "over/b2",
                                                        "over/b3", "over/b4", "y/x"}));
  // Two blocks, every lot in one, laid half a lot over each other.
  sheet.parcels.clear();
  block("p", 0);
  block("q", 15);
  EXPECT_EQ(sheet.Overlaps(), (std::vector<std::string>{"q1/p2", "q3/p4"}));
}

TEST(CheckerTest, ManyFindingsOfOneKindAreCut) {
  std::string sima;
  const int n = Checker::kMaxPerKind + 5;
  for (int i = 1; i <= n; ++i) sima += "A01," + std::to_string(i) + ",p,0,0\r\n";
  const std::vector<Finding> f = Check(sima);
  int warnings = 0;
  bool told = false;
  for (const Finding& x : f) {
    if (x.kind == FindingKind::kWarning) ++warnings;
    if (x.message.find("ほかに 4 件") != std::string::npos) told = true;
  }
  EXPECT_EQ(warnings, Checker::kMaxPerKind);
  EXPECT_TRUE(told);
}

}  // namespace
}  // namespace sima2mif
