/*
 * Checks where the label of a parcel is put. FudeLabelPos takes the horizontal line through the
 * centre of the outline's bounding box, finds where the outline and the holes cross it, and puts
 * the label in the middle of the widest inside span. Without such a span it gives the box centre
 * and sets found to false. Each test fills new stores with one parcel, so its number is 1, and
 * coordinates are whole thousandths of a metre.
 */
#include "geometry/label_pos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_util.h"

namespace sima2mif {
namespace {

struct Shape {
  const char* name;
  std::vector<TFudeVtxRec> outline;
  int32_t x, y;
  bool found;
};

// Stores the outline as one parcel and returns its label.
void Label(const std::vector<TFudeVtxRec>& outline, int32_t* x, int32_t* y, bool* found) {
  NullUi ui;
  SurveyStores stores;
  stores.fude.AddFude("p");
  for (const TFudeVtxRec& v : outline) stores.fude_vtx.AddFudeVtx(1, v);
  FudeLabelPos(stores, 1, x, y, found);
}

// In the L the line y = 15000 meets the outline at x = 0 and 10000, so the label goes to 5000. In
// the second U the spans are 0 to 10000 and 19000 to 30000; the right one is wider, and its middle
// is 24500.
TEST(LabelPosTest, Shapes) {
  // Rounding matters in small shapes: the span from -1 to 2.5 becomes -1 to 3, with its middle at
  // 1, while rounding down to 2 would give 0. A run of edges on the line counts as one crossing,
  // at the vertex where the ring enters it: 20 one way, giving 10, and 10 the other way, giving 5.
  // The unclosed ring has a single crossing, at 10, and so no span.
  const std::vector<Shape> shapes = {
      {"square", {{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}, {0, 0}}, 5000, 5000, true},
      {"L: box centre outside",
       {{0, 0}, {30000, 0}, {30000, 10000}, {10000, 10000}, {10000, 30000}, {0, 30000}, {0, 0}},
       5000, 15000, true},
      {"U: equal spans, the left one wins",
       {{0, 0}, {30000, 0}, {30000, 30000}, {20000, 30000}, {20000, 10000}, {10000, 10000},
        {10000, 30000}, {0, 30000}, {0, 0}},
       5000, 15000, true},
      {"U: the wider right span wins",
       {{0, 0}, {30000, 0}, {30000, 30000}, {19000, 30000}, {19000, 10000}, {10000, 10000},
        {10000, 30000}, {0, 30000}, {0, 0}},
       24500, 15000, true},
      {"crossing 2.5 rounds half away to 3",
       {{0, 0}, {5, 2}, {-1, 2}, {-1, 0}, {0, 0}}, 1, 1, true},
      {"negative box centre is min plus half width",
       {{-3, -3}, {0, -3}, {0, 0}, {-3, 0}, {-3, -3}}, -2, -2, true},
      {"touching vertex adds no crossing",
       {{0, 0}, {20, 0}, {20, 10}, {10, 5}, {0, 10}, {0, 0}}, 10, 5, true},
      {"edge along the line, one way",
       {{0, 0}, {20, 0}, {20, 5}, {10, 5}, {10, 10}, {0, 10}, {0, 0}}, 10, 5, true},
      {"edge along the line, the other way",
       {{0, 0}, {0, 10}, {10, 10}, {10, 5}, {20, 5}, {20, 0}, {0, 0}}, 5, 5, true},
      {"run through the first vertex wraps to the second",
       {{0, 5}, {5, 0}, {10, 5}, {5, 10}, {0, 5}}, 5, 5, true},
      {"all on the line", {{0, 0}, {10, 0}, {0, 0}}, 5, 0, false},
      {"ring not closed: last edge not examined",
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 5, 5, false},
      {"one vertex: box centre", {{7, 9}}, 7, 9, false},
      {"two equal vertices", {{7, 9}, {7, 9}}, 7, 9, false},
      {"diamond with vertices on the line at both sides",
       {{0, 0}, {10, 10}, {0, 20}, {-10, 10}, {0, 0}}, 0, 10, true},
  };
  for (const Shape& s : shapes) {
    int32_t x, y;
    bool found;
    Label(s.outline, &x, &y, &found);
    // The position is compared even where found is false, since the box centre must be delivered
    // then.
    EXPECT_EQ(x, s.x) << s.name;
    EXPECT_EQ(y, s.y) << s.name;
    EXPECT_EQ(found, s.found) << s.name;
  }
}

// A 30 m square with the given holes (each closed), as one parcel.
void StoreWithHoles(SurveyStores& stores, const std::vector<std::vector<TFudeVtxRec>>& holes) {
  stores.fude.AddFude("p");
  for (TFudeVtxRec v : {TFudeVtxRec{0, 0}, {30000, 0}, {30000, 30000}, {0, 30000}, {0, 0}}) {
    stores.fude_vtx.AddFudeVtx(1, v);
  }
  for (const std::vector<TFudeVtxRec>& hole : holes) {
    // AddHoleVtx names only the parcel, not the hole, so each hole must be opened before its
    // vertices are added.
    stores.fude_vtx.AddHole(1);
    for (const TFudeVtxRec& v : hole) stores.fude_vtx.AddHoleVtx(1, v);
  }
}

// Crossings of holes and outline count together, in order of x and taken in pairs. The hole from
// 4000 to 18000 gives 0, 4000, 18000 and 30000: spans of 4000 and 12000, the wider with its middle
// at 24000.
TEST(LabelPosTest, TheLabelLiesOutsideEveryHole) {
  // Repeats the first corner at the end, because the closing edge is not added for an open ring.
  const auto square = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return std::vector<TFudeVtxRec>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  };
  // No y is stored: holes leave the bounding box as it is, so the line stays at 15000.
  const struct {
    const char* name;
    std::vector<std::vector<TFudeVtxRec>> holes;
    int32_t x;
  } cases[] = {
      {"no hole: the centre", {}, 15000},
      {"a hole round the centre: the left of two equal spans", {square(10000, 10000, 20000, 20000)},
       5000},
      {"a hole left of the centre: the wider right span", {square(4000, 10000, 18000, 20000)},
       24000},
      {"two holes, the widest span between them",
       {square(2000, 10000, 8000, 20000), square(22000, 10000, 29000, 20000)}, 15000},
      {"a hole below the line changes nothing", {square(10000, 1000, 20000, 9000)}, 15000},
      // Clockwise or not, a hole is a hole.
      {"a hole run the other way",
       {{{10000, 10000}, {10000, 20000}, {20000, 20000}, {20000, 10000}, {10000, 10000}}}, 5000},
  };
  for (const auto& c : cases) {
    SurveyStores stores;
    StoreWithHoles(stores, c.holes);
    int32_t x, y;
    bool found;
    FudeLabelPos(stores, 1, &x, &y, &found);
    EXPECT_TRUE(found) << c.name;
    EXPECT_EQ(y, 15000) << c.name;
    EXPECT_EQ(x, c.x) << c.name;
  }
}

// Halves go away from zero on both sides. Adding 0.5 and taking the floor would turn -2.5 into -2.
TEST(LabelPosTest, RoundHalfAway) {
  EXPECT_EQ(RoundHalfAway(2.5L), 3);
  EXPECT_EQ(RoundHalfAway(-2.5L), -3);
  EXPECT_EQ(RoundHalfAway(1.49L), 1);
  EXPECT_EQ(RoundHalfAway(-1.49L), -1);
  EXPECT_EQ(RoundHalfAway(0.0L), 0);
}

TEST(LabelPosTest, CombWithThousandsOfCrossings) {
  // A comb of 1000 teeth: the scan line crosses it 2000 times; the widest
  // gap inside is the fifth tooth, made wider than the others.
  std::vector<TFudeVtxRec> outline = {{0, 0}};
  int32_t x = 0;
  for (int t = 0; t < 1000; ++t) {
    int32_t w = t == 4 ? 30 : 10;
    outline.push_back({x, 100});
    outline.push_back({x + w, 100});
    outline.push_back({x + w, 10});
    // The floor between two teeth lies at y = 10, below the line at 50, so each tooth is a span of
    // its own and the gaps lie outside.
    outline.push_back({x + w + 5, 10});
    x += w + 5;
  }
  outline.push_back({x, 0});
  outline.push_back({0, 0});
  int32_t lx, ly;
  bool found;
  Label(outline, &lx, &ly, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(ly, 50);
  EXPECT_EQ(lx, 4 * 15 + 15);  // middle of the tooth from 60 to 90
}

// The width, 4294967295, does not fit in int32_t and needs wider arithmetic; half of it,
// 2147483647, added to lo gives -1. The lowest value is written as a subtraction because the
// literal 2147483648 does not fit in an int.
TEST(LabelPosTest, HugeCoordinatesDoNotOverflow) {
  // The box spans nearly 2^32 thousandths; the label must lie inside it.
  const int32_t lo = -2147483647 - 1, hi = 2147483647;
  std::vector<TFudeVtxRec> outline = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}, {lo, lo}};
  int32_t x, y;
  bool found;
  Label(outline, &x, &y, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(x, -1);  // lo + (2^32 - 1) div 2
  EXPECT_EQ(y, -1);
  // A slanted edge across the whole range: the crossing is interpolated
  // without wrapping.
  outline = {{lo, lo}, {hi, hi}, {lo, hi}, {lo, lo}};
  // The line at y = -1 runs from the left side at lo to the diagonal near x = -1, so the middle is
  // about -2^30. The bounds only need to catch a wrapped result.
  Label(outline, &x, &y, &found);
  EXPECT_TRUE(found);
  EXPECT_GE(x, lo);
  EXPECT_LE(x, 0);
}

}  // namespace
}  // namespace sima2mif
