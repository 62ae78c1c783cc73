// The overlap test of two parcels (check/pair_test.h) on hand-drawn
// outlines: each case against the answer drawn with it, with the parcels
// in both orders, each ring run both ways round, and again with the rings'
// vertices starting at each corner, so that a test that looks only at
// some edges, or only at one side, shows; parcels with holes with and
// without the tree of their holes' boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "check/box_grid.h"
#include "check/hole_boxes.h"
#include "check/pair_test.h"
#include "check/ring_grid.h"

namespace sima2mif {
namespace {

using Outline = std::vector<TFudeVtxRec>;

// A parcel drawn for a case: its outer ring, its holes and a point inside
// it (stores' units, as the check's label point).
struct Drawn {
  Outline outer;
  std::vector<Outline> holes;
  TFudeVtxRec inside;
};

// A drawn parcel as the overlap test takes it, with grids of the edges of
// rings of many corners (as the check gives them), and with `boxed` the
// tree of its holes' boxes.
class DrawnParcel {
 public:
  DrawnParcel(const Drawn& d, bool reversed, size_t start, bool boxed = false) : d_(d) {
    Put(d.outer, reversed, start);
    for (const Outline& h : d.holes) Put(h, reversed, start);
    rings_.resize(outlines_.size());
    grids_.resize(outlines_.size());
    for (size_t k = 0; k < outlines_.size(); ++k) {
      rings_[k] = Ring{outlines_[k].data(), outlines_[k].size(), nullptr};
      if (outlines_[k].size() > kGridCorners) {
        grids_[k] = std::make_unique<RingGrid>(rings_[k]);
        rings_[k].grid = grids_[k].get();
      }
    }
    if (boxed && rings_.size() > 1) {
      boxes_ = std::make_unique<HoleBoxes>(&rings_[1], rings_.size() - 1);
    }
  }
  Shape ShapeOf() const {
    return Shape{rings_[0], rings_.size() > 1 ? &rings_[1] : nullptr, rings_.size() - 1,
                 P{2 * int64_t{d_.inside.X}, 2 * int64_t{d_.inside.Y}}, boxes_.get()};
  }
  Box BoxOf() const {
    Box b{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (const TFudeVtxRec& v : outlines_[0]) {
      b = Box{std::min<int64_t>(b.x0, 2 * int64_t{v.X}), std::min<int64_t>(b.y0, 2 * int64_t{v.Y}),
              std::max<int64_t>(b.x1, 2 * int64_t{v.X}), std::max<int64_t>(b.y1, 2 * int64_t{v.Y})};
    }
    return b;
  }
  size_t Widest() const {
    size_t n = 0;
    for (const Outline& o : outlines_) n = std::max(n, o.size());
    return n;
  }

 private:
  // The ring from corner `start` on (modulo its size), maybe reversed.
  void Put(const Outline& o, bool reversed, size_t start) {
    Outline r;
    for (size_t k = 0; k < o.size(); ++k) r.push_back(o[(start + k) % o.size()]);
    if (reversed) std::reverse(r.begin(), r.end());
    outlines_.push_back(r);
  }

  const Drawn& d_;
  std::vector<Outline> outlines_;
  std::vector<Ring> rings_;
  std::vector<std::unique_ptr<RingGrid>> grids_;
  std::unique_ptr<HoleBoxes> boxes_;
};

// A rectangle, counter-clockwise from its lower left corner.
Outline RectOutline(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The outline with each edge cut into `pieces` (which divides both of
// its sides' lengths in x and y), for rings of more than kGridCorners
// corners, which have a grid of their edges.
Outline DenseOutline(const Outline& o, int32_t pieces) {
  Outline d;
  for (size_t k = 0; k < o.size(); ++k) {
    const TFudeVtxRec& a = o[k];
    const TFudeVtxRec& b = o[(k + 1) % o.size()];
    for (int32_t j = 0; j < pieces; ++j) {
      d.push_back({a.X + (b.X - a.X) / pieces * j, a.Y + (b.Y - a.Y) / pieces * j});
    }
  }
  return d;
}

struct PairCase {
  std::string name;
  Drawn a, b;
  bool overlap;
};

// The common boxes of the two parcels of each case have area (the check
// tests no other pairs): parcels side by side meet along slanting sides.
std::vector<PairCase> PairCases() {
  const Drawn square{RectOutline(0, 0, 10, 10), {}, {5, 5}};
  // A square whose right side slants, from (10, 0) to (12, 10).
  const Drawn slanted{{{0, 0}, {10, 0}, {12, 10}, {0, 10}}, {}, {5, 5}};
  const Drawn ell{{{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}, {}, {5, 5}};
  const Drawn framed{RectOutline(0, 0, 30, 30), {RectOutline(10, 10, 20, 20)}, {5, 5}};
  const Drawn big{RectOutline(0, 0, 30, 30), {}, {1, 1}};
  // 100 corners; its right side slants from (1000, 0) to (1250, 1000).
  const Drawn dense{DenseOutline({{0, 0}, {1000, 0}, {1250, 1000}, {0, 1000}}, 25), {}, {500, 500}};
  const Outline right_of_dense{{1000, 0}, {2000, 0}, {2000, 1000}, {1250, 1000}};
  // 12 holes of 10 by 10, 5 apart, in rows of 4: more than one node of the
  // tree of their boxes holds.
  Drawn holed{RectOutline(0, 0, 65, 50), {}, {2, 2}};
  for (int32_t k = 0; k < 12; ++k) {
    const int32_t x = 5 + 15 * (k % 4), y = 5 + 15 * (k / 4);
    holed.holes.push_back(RectOutline(x, y, x + 10, y + 10));
  }
  return {
      {"apart, in the notch of an L", ell, {RectOutline(11, 11, 20, 20), {}, {15, 15}}, false},
      {"in the notch of an L, sharing its sides",
       ell,
       {RectOutline(10, 10, 20, 20), {}, {15, 15}},
       false},
      {"touching at one corner",
       {{{0, 0}, {10, 0}, {10, 10}}, {}, {8, 2}},
       {{{10, 10}, {0, 10}, {0, 2}}, {}, {2, 8}},
       false},
      {"sharing an edge", slanted, {{{10, 0}, {20, 0}, {20, 10}, {12, 10}}, {}, {16, 5}}, false},
      {"sharing a chain of two edges",
       {{{0, 0}, {10, 0}, {12, 5}, {10, 10}, {0, 10}}, {}, {5, 5}},
       {{{10, 0}, {20, 0}, {20, 10}, {10, 10}, {12, 5}}, {}, {15, 5}},
       false},
      {"a corner of one on a side of the other, outside",
       slanted,
       {{{11, 5}, {20, 0}, {20, 10}}, {}, {18, 5}},
       false},
      {"a side along part of the other's, outside",
       slanted,
       {{{11, 5}, {20, 5}, {20, 15}, {13, 15}}, {}, {16, 10}},
       false},
      {"one inside the other, apart", big, {RectOutline(10, 10, 20, 20), {}, {15, 15}}, true},
      {"one inside the other, sharing part of a side",
       big,
       {RectOutline(0, 10, 10, 20), {}, {5, 15}},
       true},
      {"one inside the other, a corner on its side",
       big,
       {{{0, 15}, {10, 10}, {10, 20}}, {}, {5, 15}},
       true},
      {"a triangle on the diagonal of a square",
       square,
       {{{0, 0}, {10, 0}, {10, 10}}, {}, {8, 2}},
       true},
      {"identical", square, square, true},
      {"edges crossing", square, {RectOutline(5, 5, 15, 15), {}, {12, 12}}, true},
      {"a cross, no corner of either inside the other",
       {RectOutline(0, 4, 20, 6), {}, {2, 5}},
       {RectOutline(9, 0, 11, 10), {}, {10, 1}},
       true},
      {"a corner of one on a side of the other, pointing in",
       square,
       {{{5, 5}, {10, 0}, {20, 0}, {20, 10}, {10, 10}}, {}, {15, 5}},
       true},
      {"in a hole", framed, {RectOutline(12, 12, 18, 18), {}, {15, 15}}, false},
      {"filling a hole", framed, {RectOutline(10, 10, 20, 20), {}, {15, 15}}, false},
      {"across the side of a hole", framed, {RectOutline(15, 12, 25, 18), {}, {22, 15}}, true},
      {"round a hole, inside the outer ring",
       framed,
       {RectOutline(5, 5, 25, 25), {}, {6, 6}},
       true},
      {"many corners: sharing a side cut at its corners",
       dense,
       {right_of_dense, {}, {1500, 500}},
       false},
      {"many corners each, sharing a side",
       dense,
       {DenseOutline(right_of_dense, 25), {}, {1500, 500}},
       false},
      {"many corners: one inside, sharing a side",
       dense,
       {{{1000, 0}, {1250, 1000}, {900, 500}}, {}, {1050, 500}},
       true},
      {"many corners: one inside, apart",
       dense,
       {RectOutline(400, 400, 600, 600), {}, {500, 500}},
       true},
      {"many corners: beside, apart",
       dense,
       {RectOutline(1200, 100, 1300, 200), {}, {1250, 150}},
       false},
      {"many corners: crossing a side",
       dense,
       {RectOutline(1000, 200, 1300, 400), {}, {1250, 300}},
       true},
      {"many corners each, identical", dense, dense, true},
      {"filling the 7th of 12 holes", holed, {RectOutline(35, 20, 45, 30), {}, {40, 25}}, false},
      {"in the 12th of 12 holes", holed, {RectOutline(52, 37, 58, 43), {}, {55, 40}}, false},
      {"across the side of the 6th of 12 holes",
       holed,
       {RectOutline(25, 22, 33, 28), {}, {31, 25}},
       true},
      {"between 4 of 12 holes", holed, {RectOutline(31, 16, 34, 19), {}, {32, 17}}, true},
      {"over 2 of 12 holes and between them",
       holed,
       {RectOutline(20, 5, 45, 15), {}, {32, 10}},
       true},
  };
}

TEST(OverlapPairTest, CasesInEveryOrderAndDirection) {
  for (const PairCase& c : PairCases()) {
    for (int order = 0; order < 2; ++order) {
      const Drawn& first = order == 0 ? c.a : c.b;
      const Drawn& second = order == 0 ? c.b : c.a;
      for (int way = 0; way < 8; ++way) {
        const size_t starts = std::max(first.outer.size(), second.outer.size());
        for (size_t start = 0; start < std::min<size_t>(starts, 8); ++start) {
          const bool boxed = (way & 4) != 0;
          const DrawnParcel a(first, (way & 1) != 0, start, boxed);
          const DrawnParcel b(second, (way & 2) != 0, start + 1, boxed);
          Box in;
          ASSERT_TRUE(CommonArea(a.BoxOf(), b.BoxOf(), &in)) << c.name;
          PairTest test(std::max(a.Widest(), b.Widest()));
          EXPECT_EQ(test.Overlap(a.ShapeOf(), b.ShapeOf(), in), c.overlap)
              << c.name << ", order " << order << ", directions and boxes " << way << ", start "
              << start;
        }
      }
    }
  }
}

// One PairTest for many pairs, as the check uses it: what one pair leaves
// behind (cuts found on its edges) must not change the next one's answer.
TEST(OverlapPairTest, OneTestForManyPairs) {
  std::vector<PairCase> cases = PairCases();
  size_t widest = 0;
  for (const PairCase& c : cases) {
    widest = std::max(
        {widest, DrawnParcel(c.a, false, 0).Widest(), DrawnParcel(c.b, false, 0).Widest()});
  }
  PairTest test(widest);
  for (int round = 0; round < 2; ++round) {
    for (const PairCase& c : cases) {
      const DrawnParcel a(c.a, false, 0), b(c.b, round == 1, 2);
      Box in;
      ASSERT_TRUE(CommonArea(a.BoxOf(), b.BoxOf(), &in));
      EXPECT_EQ(test.Overlap(a.ShapeOf(), b.ShapeOf(), in), c.overlap) << c.name;
    }
  }
}

}  // namespace
}  // namespace sima2mif
