// StarAround (check/self_crossing.h), which lets the check skip the search
// for self-crossings: drawn rings against the answer drawn with them, and
// random small rings, where every ring it calls star-shaped must be one
// that neither crosses nor touches itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "check/self_crossing.h"

namespace sima2mif {
namespace {

using Outline = std::vector<TFudeVtxRec>;

bool Star(const Outline& o, int32_t cx, int32_t cy) {
  return StarAround(Ring{o.data(), o.size(), nullptr}, P{2 * int64_t{cx}, 2 * int64_t{cy}});
}

TEST(StarRingTest, DrawnRings) {
  const Outline square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const Outline clockwise{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  // Corners on a straight side, and a side bent inwards.
  const Outline on_sides{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {5, 8}, {0, 10}};
  // An L: from (2, 8) the inner corner (5, 5) hides part of the ring.
  const Outline ell{{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}};
  // The square twice round: each edge turns the same way, but it winds twice.
  const Outline twice{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // A pentagram round its centre: the same, and its edges cross.
  const Outline pentagram{{0, 100}, {59, -81}, {-95, 31}, {95, 31}, {-59, -81}};
  const Outline repeated{{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}};
  // Two squares meeting at a corner: touches itself at (10, 10).
  const Outline bow{{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}, {0, 10}};
  struct Case {
    const char* name;
    const Outline& ring;
    int32_t cx, cy;
    bool star;
  } cases[] = {
      {"square round its centre", square, 5, 5, true},
      {"square, clockwise", clockwise, 5, 5, true},
      {"square round a point near a corner", square, 1, 9, true},
      {"square, centre outside", square, 15, 5, false},
      {"square, centre on a side", square, 5, 0, false},
      {"square, centre at a corner", square, 0, 0, false},
      {"corners on the sides", on_sides, 5, 4, true},
      {"corners on the sides, a point above the bent corner (outside)", on_sides, 5, 9, false},
      {"L seen from its corner square", ell, 2, 2, true},
      {"L seen from where a corner hides part of it", ell, 2, 8, false},
      {"square twice round", twice, 5, 5, false},
      {"pentagram", pentagram, 0, 0, false},
      {"a point repeated", repeated, 5, 5, false},
      {"two squares meeting at a corner", bow, 5, 5, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Star(c.ring, c.cx, c.cy), c.star) << c.name;
}

// Random rings of 4 to 12 corners on a 6 x 6 grid (collinear edges,
// repeated and touching corners), seen from random points of a grid of
// half steps: a ring found star-shaped has no proper crossing, no corner
// twice and no corner on another edge.
TEST(StarRingTest, StarRingsNeitherCrossNorTouch) {
  std::mt19937 random(20261216);
  int stars = 0;
  for (int round = 0; round < 20000; ++round) {
    Outline o;
    const int n = 4 + static_cast<int>(random() % 9);
    if (round % 2 == 0) {
      // Corners sorted by angle round a centre: many are star-shaped.
      std::vector<std::pair<double, TFudeVtxRec>> by_angle;
      for (int k = 0; k < n; ++k) {
        const TFudeVtxRec v{static_cast<int32_t>(random() % 6), static_cast<int32_t>(random() % 6)};
        by_angle.push_back({std::atan2(v.Y - 2.5, v.X - 2.5), v});
      }
      std::sort(by_angle.begin(), by_angle.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [angle, v] : by_angle) o.push_back(v);
    } else {
      for (int k = 0; k < n; ++k) {
        o.push_back({static_cast<int32_t>(random() % 6), static_cast<int32_t>(random() % 6)});
      }
    }
    const Ring r{o.data(), o.size(), nullptr};
    const P c{static_cast<int64_t>(random() % 11), static_cast<int64_t>(random() % 11)};
    if (!StarAround(r, c)) continue;
    ++stars;
    size_t ei, ej;
    EXPECT_FALSE(FindSelfCrossing(r, &ei, &ej)) << "round " << round;
    for (size_t i = 0; i < r.n; ++i) {
      for (size_t j = 0; j < r.n; ++j) {
        if (j == i) continue;
        EXPECT_FALSE(r.At(i) == r.At(j)) << "round " << round << ": corner twice";
        if (j == r.Next(i) || r.Next(j) == i) continue;
        EXPECT_FALSE(OnSegment(r.At(j), r.At(r.Next(j)), r.At(i)))
            << "round " << round << ": a corner on another edge";
      }
    }
  }
  EXPECT_GT(stars, 300);  // the test saw many star-shaped rings
}

}  // namespace
}  // namespace sima2mif
