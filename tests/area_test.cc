/*
 * Checks area results against values worked out by hand: the signed doubled sum of a ring, the
 * area of a stored parcel less its holes, and the text of an area. Coordinates are thousandths of
 * a metre and results whole hundredths of a square metre, so a doubled sum in mm² is halved, then
 * divided by 10000 with the remainder cut. Each stored case starts from fresh stores, which is why
 * its only parcel can be addressed as index 1.
 */
#include "geometry/area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/test_util.h"

namespace sima2mif {
namespace {

constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;

// Rings that enclose an area are listed counter-clockwise, because the test labels the ring as
// listed that way and its reversal clockwise.
struct AreaCase {
  const char* name;
  std::vector<TFudeVtxRec> ring;  // without the closing vertex
  int64_t hundredths;             // expected, worked out by hand
};

// Stores the ring as one parcel, closed as the reader closes it at D99.
int64_t StoredArea(const std::vector<TFudeVtxRec>& ring) {
  NullUi ui;
  SurveyStores stores;
  stores.fude.AddFude("p");
  for (const TFudeVtxRec& v : ring) stores.fude_vtx.AddFudeVtx(1, v);
  stores.fude_vtx.AddFudeVtx(1, ring.front());
  return FudeAreaHundredths(stores, 1);
}

TEST(AreaTest, ExactAreasBothDirections) {
  const std::vector<AreaCase> cases = {
      {"unit square", {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, 100},
      // 10001 * 1999 / 2 = 9995999.5 mm² = 9.9959995 m²: cut, not rounded.
      {"triangle with a half square millimetre", {{0, 0}, {10001, 0}, {0, 1999}}, 999},
      {"L-shaped, concave", {{0, 0}, {30000, 0}, {30000, 10000}, {10000, 10000}, {10000, 30000},
                             {0, 30000}}, 50000},
      {"away from the origin, negative",
       {{-123456789, -98765432}, {-123446789, -98765432}, {-123446789, -98755432},
        {-123456789, -98755432}}, 10000},
      // (2^32 - 1)^2 mm² = 18446744065119617025 mm²: twice that overflows
      // 64 bits, and so does a single cross term.
      {"the whole coordinate range", {{kMin, kMin}, {kMax, kMin}, {kMax, kMax}, {kMin, kMax}},
       1844674406511961},
      {"fewer than three vertices", {{0, 0}, {5000, 5000}}, 0},
      {"zero area (collinear)", {{0, 0}, {1000, 1000}, {2000, 2000}}, 0},
  };
  for (const AreaCase& c : cases) {
    EXPECT_EQ(StoredArea(c.ring), c.hundredths) << c.name << " (counter-clockwise)";
    // Reversing flips the sign of the sum and also starts the ring at another vertex; the reported
    // area must stay the same and positive.
    std::vector<TFudeVtxRec> reversed(c.ring.rbegin(), c.ring.rend());
    EXPECT_EQ(StoredArea(reversed), c.hundredths) << c.name << " (clockwise)";
    // The open ring (no closing vertex) has the same sum.
    EXPECT_EQ(AreaHundredths(RingTwiceArea(c.ring.data(), static_cast<int32_t>(c.ring.size()))),
              c.hundredths)
        << c.name << " (open)";
  }
}

TEST(AreaTest, SignTellsTheDirection) {
  const std::vector<TFudeVtxRec> ccw = {{0, 0}, {2000, 0}, {2000, 1000}, {0, 1000}};
  const std::vector<TFudeVtxRec> cw(ccw.rbegin(), ccw.rend());
  // 2000 by 1000 is 2,000,000 mm², doubled 4,000,000. The casts lose nothing for rings this small.
  EXPECT_EQ(static_cast<int64_t>(RingTwiceArea(ccw.data(), 4)), 4000000);
  EXPECT_EQ(static_cast<int64_t>(RingTwiceArea(cw.data(), 4)), -4000000);
}

TEST(AreaTest, HolesAreSubtractedWhicheverWayTheyRun) {
  const struct {
    const char* name;
    std::vector<std::vector<TFudeVtxRec>> holes;  // closed rings
    int64_t hundredths;
  } cases[] = {
      {"no hole", {}, 10000},                                              // 100 m²
      {"a 3 x 4 m hole", {{{1000, 1000}, {4000, 1000}, {4000, 5000}, {1000, 5000}, {1000, 1000}}},
       8800},
      {"the same hole clockwise",
       {{{1000, 1000}, {1000, 5000}, {4000, 5000}, {4000, 1000}, {1000, 1000}}}, 8800},
      {"two holes",
       {{{1000, 1000}, {4000, 1000}, {4000, 5000}, {1000, 1000}},
        {{6000, 6000}, {7000, 6000}, {7000, 7000}, {6000, 7000}, {6000, 6000}}},
       10000 - 600 - 100},
      {"holes larger than the parcel leave nothing",
       {{{-1, -1}, {20000, -1}, {20000, 20000}, {-1, -1}}}, 0},
  };
  for (const auto& c : cases) {
    SurveyStores stores;
    stores.fude.AddFude("p");
    // The first element names its type so that the list's type can be deduced; bare braces alone
    // would not compile.
    for (TFudeVtxRec v : {TFudeVtxRec{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}, {0, 0}}) {
      stores.fude_vtx.AddFudeVtx(1, v);
    }
    for (const auto& hole : c.holes) {
      // AddHoleVtx names the parcel and not the hole, so AddHole has to come before each ring's
      // vertices to keep two holes apart.
      stores.fude_vtx.AddHole(1);
      for (const TFudeVtxRec& v : hole) stores.fude_vtx.AddHoleVtx(1, v);
    }
    // The triangular hole takes half of 3 by 4 m, 600 hundredths. The oversized one covers about
    // 200 m² of a 100 m² parcel, and the result stops at 0 instead of going negative.
    EXPECT_EQ(FudeAreaHundredths(stores, 1), c.hundredths) << c.name;
  }
}

// The fraction is padded to two digits, so 7 gives 0.07 and not 0.7.
TEST(AreaTest, Text) {
  const std::vector<std::pair<int64_t, const char*>> cases = {
      {0, "0.00"}, {7, "0.07"}, {10, "0.10"}, {12345, "123.45"}, {1844674406511961, "18446744065119.61"}};
  for (const auto& [h, text] : cases) EXPECT_EQ(AreaText(h), text) << h;
}

}  // namespace
}  // namespace sima2mif
