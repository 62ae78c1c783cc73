// The tree of a parcel's hole boxes (check/hole_boxes.h) finds exactly the
// holes whose boxes meet a box, against a look at every hole, for random
// holes (apart, piled on one another, of one corner) and random boxes.
#include "check/hole_boxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace sima2mif {
namespace {

// The holes whose boxes meet `box`, found by `boxes`, in ascending order.
std::vector<size_t> Found(const HoleBoxes& boxes, const Box& box) {
  std::vector<size_t> found;
  EXPECT_FALSE(boxes.Any(box, [&](size_t h) {
    found.push_back(h);
    return false;
  }));
  std::sort(found.begin(), found.end());
  return found;
}

TEST(HoleBoxesTest, FindsTheHolesWhoseBoxesMeetABox) {
  std::mt19937 random(20270104);
  const auto pick = [&](int n) {
    return static_cast<int32_t>(random() % static_cast<unsigned>(n));
  };
  for (const size_t count : {1, 2, 7, 8, 9, 64, 65, 300}) {
    // Corners of holes in a field of 1000; some holes of one corner, some
    // huge, some far out (coordinates near the ends of int32).
    std::vector<std::vector<TFudeVtxRec>> outlines(count);
    for (auto& o : outlines) {
      const int32_t x = pick(1000), y = pick(1000);
      const int32_t w = pick(8) == 0 ? pick(1000) : pick(30), h = pick(30);
      o = {{x, y}};
      if (pick(10) != 0) o.insert(o.end(), {{x + w, y}, {x + w, y + h}, {x, y + h}});
    }
    if (count > 100) outlines[5] = {{-2147483647, -2147483647}, {2147483647, 2147483647}, {0, 1}};
    std::vector<Ring> holes;
    for (const auto& o : outlines) holes.push_back(Ring{o.data(), o.size(), nullptr});
    const HoleBoxes boxes(holes.data(), holes.size());
    for (int q = 0; q < 200; ++q) {
      const int64_t x = pick(1100) - 50, y = pick(1100) - 50;
      const Box box{x, y, x + pick(3) * pick(60), y + pick(3) * pick(60)};
      std::vector<size_t> want;
      for (size_t h = 0; h < count; ++h) {
        const auto [lx, hx] = std::minmax_element(outlines[h].begin(), outlines[h].end(),
                                                  [](auto& a, auto& b) { return a.X < b.X; });
        const auto [ly, hy] = std::minmax_element(outlines[h].begin(), outlines[h].end(),
                                                  [](auto& a, auto& b) { return a.Y < b.Y; });
        if (lx->X <= box.x1 && hx->X >= box.x0 && ly->Y <= box.y1 && hy->Y >= box.y0) {
          want.push_back(h);
        }
      }
      ASSERT_EQ(Found(boxes, box), want) << count << " holes, query " << q;
      // Stops at the first hole fn takes.
      int calls = 0;
      EXPECT_EQ(boxes.Any(box, [&](size_t) { return ++calls > 0; }), !want.empty());
      EXPECT_EQ(calls, want.empty() ? 0 : 1);
    }
  }
}

}  // namespace
}  // namespace sima2mif
