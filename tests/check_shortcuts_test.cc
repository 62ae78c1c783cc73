// The check pass's shortcuts (CheckShortcuts) change nothing: over random
// tilings of lots, with and without planted faults, the report with every
// shortcut and with each of them off is the same, byte for byte, as the
// report of the exact tests alone; so too over random maps of a parcel with
// many holes, filled, crossed or left empty. bench/check_shortcuts_test.sh
// does the same on the benchmark's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "check/checker.h"
#include "check/report.h"
#include "core/ui_port.h"
#include "mapxml/map_xml.h"
#include "sima/sima_reader.h"
#include "tests/map_xml_fixture.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

// The report of `sima` checked with `shortcuts`.
std::string Report(const std::string& sima, const CheckShortcuts& shortcuts) {
  NullUi ui;
  SurveyStores stores;
  Checker checker(stores, "");
  checker.SetShortcuts(shortcuts);
  checker.BeginFile("t.sim");
  ReadSimaText(sima, "t.sim", stores, ui, &checker);
  return FindingsCsv(checker.SortedFindings());
}

// A SIMA file of lots: a grid of blocks of cols x rows lots whose shared
// corners are jittered, blocks apart or touching, lots either way round,
// some with corners on their sides or bent inwards (not star-shaped from
// their label points); faults planted in some: a corner moved in one lot
// only, a lot twice, a lot over others, a corner on a neighbour's side
// that the neighbour lacks, a ring crossing itself, a lot of no area.
class Tiling {
 public:
  explicit Tiling(unsigned seed) : random_(seed) {}

  std::string Make(bool faulty) {
    points_.clear();
    blocks_.clear();
    const int blocks_x = 1 + Pick(2), blocks_y = 1 + Pick(2);
    const int gap = Pick(3) == 0 ? 0 : 10;  // 0: the blocks share their outlines' sides
    for (int bx = 0; bx < blocks_x; ++bx) {
      for (int by = 0; by < blocks_y; ++by) Block(bx * (80 + gap), by * (80 + gap), faulty);
    }
    std::string s = "G00,01,tiling,\r\n";
    for (size_t i = 0; i < points_.size(); ++i) {
      s += "A01," + std::to_string(i + 1) + ",p" + std::to_string(i + 1) + "," +
           std::to_string(points_[i].second) + "," + std::to_string(points_[i].first) + ",\r\n";
    }
    for (size_t b = 0; b < blocks_.size(); ++b) {
      s += "D00," + std::to_string(b + 1) + ",lot" + std::to_string(b + 1) + ",1,\r\n";
      for (int p : blocks_[b]) s += "B01," + std::to_string(p) + ",\r\n";
      s += "D99,\r\n";
    }
    return s;
  }

 private:
  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  // A new point at (easting, northing); its number.
  int Point(int x, int y) {
    points_.push_back({x, y});
    return static_cast<int>(points_.size());
  }

  void Block(int x0, int y0, bool faulty) {
    const int cols = 1 + Pick(4), rows = 1 + Pick(4);
    const int step = 80 / std::max(cols, rows);
    std::vector<std::vector<int>> corner(cols + 1, std::vector<int>(rows + 1));
    for (int x = 0; x <= cols; ++x) {
      for (int y = 0; y <= rows; ++y) {
        const bool edge = x == 0 || y == 0 || x == cols || y == rows;
        const int jitter = edge ? 0 : 3;
        corner[x][y] = Point(x0 + step * x + (jitter ? Pick(7) - 3 : 0),
                             y0 + step * y + (jitter ? Pick(7) - 3 : 0));
      }
    }
    const size_t first = blocks_.size();
    for (int x = 0; x < cols; ++x) {
      for (int y = 0; y < rows; ++y) {
        std::vector<int> lot{corner[x][y], corner[x + 1][y], corner[x + 1][y + 1], corner[x][y + 1]};
        if (Pick(4) == 0) {
          // A corner bent inwards on the first side: no longer star-shaped
          // from everywhere, and the neighbour's side is not shared.
          const auto& a = points_[static_cast<size_t>(lot[0] - 1)];
          const auto& b = points_[static_cast<size_t>(lot[1] - 1)];
          lot.insert(lot.begin() + 1, Point((a.first + b.first) / 2, (a.second + b.second) / 2 + 2));
        }
        if (Pick(2) == 0) std::reverse(lot.begin(), lot.end());
        blocks_.push_back(lot);
      }
    }
    if (!faulty) return;
    for (int f = 1 + Pick(2); f > 0; --f) {
      std::vector<int>& lot = blocks_[first + static_cast<size_t>(Pick(cols * rows))];
      switch (Pick(6)) {
        case 0: {  // a corner of this lot alone moved
          const size_t k = static_cast<size_t>(Pick(static_cast<int>(lot.size())));
          const auto& v = points_[static_cast<size_t>(lot[k] - 1)];
          lot[k] = Point(v.first + Pick(17) - 8, v.second + Pick(17) - 8);
          break;
        }
        case 1:
          blocks_.push_back(lot);
          break;
        case 2: {
          const int x = x0 + Pick(80), y = y0 + Pick(80);
          blocks_.push_back({Point(x, y), Point(x + 5 + Pick(30), y),
                             Point(x + 5 + Pick(30), y + 5 + Pick(30))});
          break;
        }
        case 3: {  // a corner on the first side that the neighbour lacks
          const auto& a = points_[static_cast<size_t>(lot[0] - 1)];
          const auto& b = points_[static_cast<size_t>(lot[1] - 1)];
          lot.insert(lot.begin() + 1, Point((a.first + b.first) / 2, (a.second + b.second) / 2));
          break;
        }
        case 4:  // two corners swapped: the ring crosses itself
          std::swap(lot[0], lot[1]);
          break;
        default:  // no area
          blocks_.push_back({lot[0], lot[1], lot[0]});
          break;
      }
    }
  }

  std::mt19937 random_;
  std::vector<std::pair<int, int>> points_;  // easting, northing (metres)
  std::vector<std::vector<int>> blocks_;     // point numbers of each lot
};

TEST(CheckShortcutsTest, TheReportOfRandomTilingsIsTheSameWithoutThem) {
  Tiling tiling(20270104);
  CheckShortcuts no_groups, no_apart, no_star;
  no_groups.tiled_groups = false;
  no_apart.groups_apart = false;
  no_star.star_rings = false;
  const std::string overlap = Sjis("重なっています");  // the report is CP932
  int overlapping = 0, clean = 0;
  for (int round = 0; round < 300; ++round) {
    const std::string sima = tiling.Make(round % 3 != 0);
    const std::string exact = Report(sima, CheckShortcuts::None());
    EXPECT_EQ(Report(sima, CheckShortcuts()), exact) << "round " << round << "\n" << sima;
    for (const CheckShortcuts& one_off : {no_groups, no_apart, no_star}) {
      EXPECT_EQ(Report(sima, one_off), exact) << "round " << round;
    }
    if (exact.find(overlap) != std::string::npos) {
      ++overlapping;
    } else {
      ++clean;
    }
  }
  // Both kinds of tiling were seen in numbers.
  EXPECT_GT(overlapping, 50);
  EXPECT_GT(clean, 50);
}

// The report of map XML `xml` checked with `shortcuts`.
std::string MapReport(std::string xml, const CheckShortcuts& shortcuts) {
  NullUi ui;
  SurveyStores stores;
  Checker checker(stores, "");
  checker.SetShortcuts(shortcuts);
  checker.BeginFile("t.xml");
  ReadMapXml(xml, "t.xml", stores, ui, MapXmlOptions{}, &checker);
  return FindingsCsv(checker.SortedFindings());
}

// A map of one parcel with cols x rows holes of 10 m, 5 m apart, each
// filled by a parcel on the hole's own points, holding a smaller parcel,
// or left empty; in a faulty map some parcels lie across a hole's side, on
// the holed parcel between holes, or fill a hole but for a corner moved.
std::string HoledMap(std::mt19937& random, bool faulty) {
  using F = MapXmlFixture;
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const int cols = 2 + pick(5), rows = 2 + pick(5);
  F f;
  const auto m = [](double v) { return std::to_string(v); };
  std::vector<std::vector<std::string>> holes;
  int parcels = 0;
  const auto square = [&](double x, double y, double side) {
    const std::string id = "L" + std::to_string(++parcels);
    f.SquareParcel(id, id, x, y, x + side, y + side);
  };
  for (int k = 0; k < cols * rows; ++k) {
    const double x = 5 + 15 * (k % cols), y = 5 + 15 * (k / cols);
    const std::string id = "H" + std::to_string(k);
    const double xs[4] = {x, x, x + 10, x + 10}, ys[4] = {y, y + 10, y + 10, y};
    holes.emplace_back();
    for (int c = 0; c < 4; ++c) f.Point(id + "-P" + std::to_string(c), m(xs[c]), m(ys[c]));
    for (int c = 0; c < 4; ++c) {
      holes.back().push_back(id + "-C" + std::to_string(c));
      f.Curve(holes.back().back(), {F::Ref(id + "-P" + std::to_string(c)),
                                    F::Ref(id + "-P" + std::to_string((c + 1) % 4))});
    }
    switch (faulty ? pick(6) : pick(3)) {
      case 0:  // filled on the hole's own curves
        f.Surface(id + "-S", holes.back()).Fude(id, {{"地番", id}}, id + "-S");
        break;
      case 1:
        square(x + 1 + pick(3), y + 1 + pick(3), 5);
        break;
      case 2:
        break;
      case 3:  // across a side of the hole
        square(x + 6 + pick(3), y + 2 + pick(3), 5);
        break;
      case 4:  // on the holed parcel, right of the hole
        square(x + 10.5, y + 1 + pick(5), 4);
        break;
      default:  // the hole filled but for a corner
        f.SquareParcel(id + "x", id, x, y, x + 10, y + 10.5);
        break;
    }
  }
  const double w = 15 * cols + 5, h = 15 * rows + 5;
  f.Point("O-P0", "0", "0").Point("O-P1", "0", m(h));
  f.Point("O-P2", m(w), m(h)).Point("O-P3", m(w), "0");
  std::vector<std::string> outer;
  for (int c = 0; c < 4; ++c) {
    outer.push_back("O-C" + std::to_string(c));
    f.Curve(outer.back(),
            {F::Ref("O-P" + std::to_string(c)), F::Ref("O-P" + std::to_string((c + 1) % 4))});
  }
  f.Surface("O-S", outer, holes).Fude("O", {{"地番", "1"}}, "O-S");
  return f.Xml();
}

TEST(CheckShortcutsTest, TheReportOfRandomHoledParcelsIsTheSameWithoutThem) {
  std::mt19937 random(20270105);
  CheckShortcuts no_boxes;
  no_boxes.hole_boxes = false;
  const std::string overlap = Sjis("重なっています");
  int overlapping = 0, clean = 0;
  for (int round = 0; round < 60; ++round) {
    const std::string xml = HoledMap(random, round % 3 != 0);
    const std::string exact = MapReport(xml, CheckShortcuts::None());
    EXPECT_EQ(MapReport(xml, CheckShortcuts()), exact) << "round " << round;
    EXPECT_EQ(MapReport(xml, no_boxes), exact) << "round " << round;
    (exact.find(overlap) != std::string::npos ? overlapping : clean) += 1;
  }
  EXPECT_GT(overlapping, 20);
  EXPECT_GT(clean, 10);
}

}  // namespace
}  // namespace sima2mif
