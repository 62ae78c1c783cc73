/*
 * Sums each ring exactly, takes the holes' magnitudes from the outer ring's, and divides once at
 * the end, so truncation falls on the net area and not on each ring.
 */
#include "geometry/area.h"

#include <cstdint>

namespace sima2mif {

Int128 RingTwiceArea(const TFudeVtxRec* v, int32_t n) {
  Int128 sum = 0;
  if (n < 3) return 0;
  for (int32_t i = 0; i < n; ++i) {
    const TFudeVtxRec& a = v[i];
    // The last vertex pairs with the first; if the ring already repeats it, that term is zero.
    const TFudeVtxRec& b = v[i + 1 == n ? 0 : i + 1];
    // Each product fits in 63 bits, their difference in 64: take it in 128.
    sum += static_cast<Int128>(int64_t{a.X} * b.Y) - static_cast<Int128>(int64_t{b.X} * a.Y);
  }
  return sum;
}

int64_t AreaHundredths(Int128 twice) {
  // Adding 1 before negating keeps the lowest Int128 from overflowing: -5 gives 4 + 1 = 5.
  const UInt128 mag =
      twice < 0 ? static_cast<UInt128>(-(twice + 1)) + 1 : static_cast<UInt128>(twice);
  // Square thousandths are square millimetres: m² = mm² / 10^6, so
  // hundredths of m² = (twice / 2) / 10^4.
  const UInt128 h = mag / 20000;
  if (h > static_cast<UInt128>(INT64_MAX)) return INT64_MAX;
  return static_cast<int64_t>(h);
}

namespace {

Int128 Magnitude(Int128 v) { return v < 0 ? -v : v; }

}  // namespace

int64_t FudeAreaHundredths(const SurveyStores& stores, int32_t p) {
  const TFudeRec& r = stores.fude.Get(p);
  if (r.VtxCount < 3 || r.FirstVtx < 1) return 0;
  // Magnitudes let holes subtract whichever way they run. The pointer walk needs a ring's vertices
  // to be adjacent in the store.
  Int128 twice = Magnitude(RingTwiceArea(&stores.fude_vtx.Get(r.FirstVtx), r.VtxCount));
  for (int32_t h = r.FirstHole; h < r.FirstHole + r.HoleCount; ++h) {
    const THoleRec& hole = stores.fude_vtx.Hole(h);
    if (hole.VtxCount < 3) continue;
    twice -= Magnitude(RingTwiceArea(&stores.fude_vtx.Get(hole.FirstVtx), hole.VtxCount));
  }
  return twice > 0 ? AreaHundredths(twice) : 0;
}

// Needs a value of at least 0, since a negative remainder would not give digits.
std::string AreaText(int64_t hundredths) {
  std::string s = std::to_string(hundredths / 100);
  const int64_t f = hundredths % 100;
  s += '.';
  s += static_cast<char>('0' + f / 10);
  s += static_cast<char>('0' + f % 10);
  return s;
}

}  // namespace sima2mif
