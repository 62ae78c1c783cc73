// Groups of parcels shown not to overlap (check/tiled_groups.h): drawn
// groups with the answer drawn with them, the test of the edges left, and
// random tilings with planted faults, where no two parcels said to lie in
// one group may overlap by the pair test's own answer.
#include "check/tiled_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "check/pair_test.h"
#include "check/self_crossing.h"
#include "check/vertex_key.h"

namespace sima2mif {
namespace {

using Outline = std::vector<TFudeVtxRec>;

// The parcels' groups, each parcel added as the check adds it: when its
// ring neither crosses nor touches itself.
TiledGroups Groups(const std::vector<Outline>& parcels) {
  TiledGroups groups(parcels.size());
  for (size_t i = 0; i < parcels.size(); ++i) {
    const Ring r{parcels[i].data(), parcels[i].size(), nullptr};
    const int turn = SimpleTurn(r);
    if (turn != 0) {
      groups.Add(static_cast<uint32_t>(i), parcels[i].data(),
                 static_cast<uint32_t>(parcels[i].size()), turn);
    }
  }
  groups.Finish();
  return groups;
}

// The square [x, x + side] x [y, y + side], counterclockwise or not.
Outline Square(int32_t x, int32_t y, int32_t side = 10, bool ccw = true) {
  Outline o{{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
  if (!ccw) std::reverse(o.begin(), o.end());
  return o;
}

struct DrawnGroups {
  const char* name;
  std::vector<Outline> parcels;
  std::vector<std::set<int>> together;  // the groups shown; no other pair is
};

TEST(TiledGroupsTest, DrawnGroups) {
  std::vector<Outline> ring_of_eight;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      if (x != 1 || y != 1) ring_of_eight.push_back(Square(10 * x, 10 * y, 10, (x + y) % 2 == 0));
    }
  }
  // The same without the lot in the corner: the yard meets the notch at
  // a corner, where two of the edges left start.
  std::vector<Outline> yard_at_notch(ring_of_eight.begin() + 1, ring_of_eight.end());
  const std::vector<DrawnGroups> cases = {
      {"four lots, both ways round",
       {Square(0, 0), Square(10, 0, 10, false), Square(0, 10, 10, false), Square(10, 10)},
       {{0, 1, 2, 3}}},
      // The edges left: the outline and, the other way round, the hole's.
      {"eight lots round a yard", ring_of_eight, {{0, 1, 2, 3, 4, 5, 6, 7}}},
      {"seven lots round a yard that meets a notch", yard_at_notch, {{0, 1, 2, 3, 4, 5, 6}}},
      // The lot on the left has no corner where the two on the right meet:
      // its side matches neither of theirs.
      {"a corner on a side",
       {Square(0, 0), {{10, 0}, {20, 0}, {20, 5}, {10, 5}}, {{10, 5}, {20, 5}, {20, 10}, {10, 10}}},
       {{1, 2}}},
      {"a lot twice", {Square(0, 0), Square(10, 0), Square(0, 0)}, {{0, 1}}},
      {"two copies of two lots",
       {Square(0, 0), Square(10, 0), Square(0, 0), Square(10, 0)},
       {{0, 1}, {2, 3}}},
      // The second runs back along the first's right side, so the side is
      // struck out, but reaches round over the first's top right corner.
      {"a neighbour reaching over",
       {Square(0, 0, 20), {{20, 20}, {20, 0}, {50, 0}, {50, 50}, {10, 50}, {10, 15}}},
       {}},
      // Shared sides the same way round: the second lies on the first.
      {"a lot mirrored onto its neighbour",
       {Square(0, 0), {{10, 0}, {10, 10}, {5, 5}}},
       {}},
      // Five triangles round (0, 0), each from the last one's far side on
      // by 144 degrees: all their sides from the centre are struck out, and
      // what is left is a five-pointed star, which winds twice round the
      // centre.
      {"a fan that goes round twice",
       {{{0, 0}, {100, 0}, {-81, 59}}, {{0, 0}, {-81, 59}, {31, -95}}, {{0, 0}, {31, -95}, {31, 95}},
        {{0, 0}, {31, 95}, {-81, -59}}, {{0, 0}, {-81, -59}, {100, 0}}},
       {}},
      {"lots meeting at a corner", {Square(0, 0), Square(10, 10)}, {}},
      {"a lot alone", {Square(0, 0)}, {}},
  };
  for (const DrawnGroups& c : cases) {
    const TiledGroups groups = Groups(c.parcels);
    for (size_t a = 0; a < c.parcels.size(); ++a) {
      for (size_t b = a + 1; b < c.parcels.size(); ++b) {
        bool expected = false;
        for (const std::set<int>& g : c.together) {
          expected |= g.count(static_cast<int>(a)) && g.count(static_cast<int>(b));
        }
        EXPECT_EQ(groups.Together(static_cast<uint32_t>(a), static_cast<uint32_t>(b)), expected)
            << c.name << ": parcels " << a << " and " << b;
      }
    }
  }
}

// Closed paths through the corners, as directed edges.
std::vector<DirectedEdge> Paths(const std::vector<Outline>& paths) {
  std::vector<DirectedEdge> edges;
  for (const Outline& p : paths) {
    for (size_t k = 0; k < p.size(); ++k) {
      const TFudeVtxRec& a = p[k];
      const TFudeVtxRec& b = p[(k + 1) % p.size()];
      edges.push_back({VertexKey(a), VertexKey(b)});
    }
  }
  return edges;
}

TEST(TiledGroupsTest, EdgesLeftWindAtMostOnce) {
  struct Case {
    const char* name;
    std::vector<DirectedEdge> edges;
    bool once;
  };
  std::vector<DirectedEdge> open = Paths({Square(0, 0)});
  open.pop_back();
  const std::vector<Case> cases = {
      {"a counterclockwise ring", Paths({Square(0, 0)}), true},
      {"a clockwise ring", Paths({Square(0, 0, 10, false)}), true},
      {"an outline round a hole", Paths({Square(0, 0, 30), Square(10, 10, 10, false)}), true},
      {"two outlines", Paths({Square(0, 0), Square(20, 0)}), false},
      {"an outline in another", Paths({Square(0, 0, 30), Square(10, 10)}), false},
      {"two rings through one corner", Paths({Square(0, 0), Square(10, 10)}), false},
      {"an outline and a hole that meet at a corner",
       Paths({Square(0, 0, 30), {{30, 30}, {25, 20}, {20, 25}}}), true},
      {"an open path", open, false},
      {"a bow tie", Paths({{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}), false},
      {"a spike back along a side", Paths({{{0, 0}, {10, 0}, {10, 10}, {10, 5}, {0, 10}}}), false},
      {"a corner on a far side", Paths({{{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}}}), false},
      {"a ring of many corners, not star-shaped from their mean",
       Paths({{{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}}), true},
  };
  WindingTest test;
  for (const Case& c : cases) EXPECT_EQ(test.AtMostOnce(c.edges), c.once) << c.name;
}

// Random tilings: a grid of lots whose shared corners are jittered, each
// lot either way round, with faults planted in some: a corner moved in one
// lot only, a lot twice, a lot over others, a lot's corner added on a
// neighbour's side. Whatever the groups, two parcels said to lie together
// do not overlap by the pair test; and a tiling without faults is one
// group.
TEST(TiledGroupsTest, PartnersInRandomTilingsDoNotOverlap) {
  std::mt19937 random(20261216);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  int clean = 0, together = 0;
  for (int round = 0; round < 400; ++round) {
    const int cols = 1 + pick(4), rows = 1 + pick(4);
    std::vector<std::vector<TFudeVtxRec>> corner(cols + 1, std::vector<TFudeVtxRec>(rows + 1));
    for (int x = 0; x <= cols; ++x) {
      for (int y = 0; y <= rows; ++y) corner[x][y] = {20 * x + pick(7) - 3, 20 * y + pick(7) - 3};
    }
    std::vector<Outline> parcels;
    for (int x = 0; x < cols; ++x) {
      for (int y = 0; y < rows; ++y) {
        Outline o{corner[x][y], corner[x + 1][y], corner[x + 1][y + 1], corner[x][y + 1]};
        if (pick(2) == 0) std::reverse(o.begin(), o.end());
        parcels.push_back(o);
      }
    }
    const bool faulty = round % 4 != 0;
    if (faulty) {
      for (int f = 1 + pick(2); f > 0; --f) {
        const int kind = pick(4);
        Outline& lot = parcels[static_cast<size_t>(pick(static_cast<int>(parcels.size())))];
        if (kind == 0) {
          TFudeVtxRec& v = lot[static_cast<size_t>(pick(4))];
          v = {v.X + pick(17) - 8, v.Y + pick(17) - 8};
        } else if (kind == 1) {
          parcels.push_back(lot);
        } else if (kind == 2) {
          const int32_t x = pick(20 * cols), y = pick(20 * rows);
          parcels.push_back({{x, y}, {x + 5 + pick(30), y}, {x + 5 + pick(30), y + 5 + pick(30)}});
        } else {
          // A corner in the middle of the lot's first side, which its
          // neighbour does not have.
          lot.insert(lot.begin() + 1, TFudeVtxRec{(lot[0].X + lot[1].X) / 2, (lot[0].Y + lot[1].Y) / 2});
        }
      }
    }
    const TiledGroups groups = Groups(parcels);
    if (!faulty) {
      clean += 1;
      EXPECT_EQ(groups.Shown(), parcels.size() > 1 ? parcels.size() : 0u) << "round " << round;
    }
    PairTest pair_test(16);
    const auto shape = [&](size_t i) {
      const Outline& o = parcels[i];
      int64_t x = 0, y = 0;
      for (const TFudeVtxRec& v : o) {
        x += v.X;
        y += v.Y;
      }
      const auto n = static_cast<int64_t>(o.size());
      return Shape{Ring{o.data(), o.size(), nullptr}, nullptr, 0, P{2 * x / n, 2 * y / n}};
    };
    const auto box = [&](size_t i) {
      Box b{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
      for (const TFudeVtxRec& v : parcels[i]) {
        b = Box{std::min<int64_t>(b.x0, 2 * v.X), std::min<int64_t>(b.y0, 2 * v.Y),
                std::max<int64_t>(b.x1, 2 * v.X), std::max<int64_t>(b.y1, 2 * v.Y)};
      }
      return b;
    };
    for (size_t a = 0; a < parcels.size(); ++a) {
      for (size_t b = a + 1; b < parcels.size(); ++b) {
        if (!groups.Together(static_cast<uint32_t>(a), static_cast<uint32_t>(b))) continue;
        ++together;
        const Box ba = box(a), bb = box(b);
        const Box in{std::max(ba.x0, bb.x0), std::max(ba.y0, bb.y0), std::min(ba.x1, bb.x1),
                     std::min(ba.y1, bb.y1)};
        if (in.x0 >= in.x1 || in.y0 >= in.y1) continue;  // no area in common
        EXPECT_FALSE(pair_test.Overlap(shape(a), shape(b), in))
            << "round " << round << ": parcels " << a << " and " << b;
      }
    }
  }
  EXPECT_EQ(clean, 100);
  EXPECT_GT(together, 2000);  // the test saw many pairs said to lie together
}

}  // namespace
}  // namespace sima2mif
