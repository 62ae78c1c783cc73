// Exact tests on the stores' integer coordinates, for the check pass:
// orientation, crossings of segments, boxes. No floating point: every
// answer is exact for every int32 coordinate.
//
// The tests on outlines work on doubled coordinates (P), so that the
// midpoint of an edge is a point with integer coordinates too.
#ifndef SIMA2MIF_CHECK_EXACT_GEOMETRY_H_
#define SIMA2MIF_CHECK_EXACT_GEOMETRY_H_

#include <algorithm>
#include <cstdint>

#include "core/compiler.h"

namespace sima2mif {

// A point of the geometry tests (in doubled coordinates where a comment
// says so).
struct P {
  int64_t x, y;
  bool operator==(const P&) const = default;
};

// Sign of the cross product (b - a) x (c - a): 1 when c lies left of the
// line from a to b, -1 right of it, 0 on it. Exact for coordinates up to
// 2^62 in magnitude.
inline int Orient(const P& a, const P& b, const P& c) {
  const int64_t dx1 = b.x - a.x, dy1 = b.y - a.y, dx2 = c.x - a.x, dy2 = c.y - a.y;
  constexpr int64_t kSmall = int64_t{1} << 30;
  if (std::max({dx1, dy1, dx2, dy2}) < kSmall && std::min({dx1, dy1, dx2, dy2}) > -kSmall) {
    // Each product below 2^60: 64 bits hold the difference.
    const int64_t d = dx1 * dy2 - dy1 * dx2;
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
  }
  const Int128 d = static_cast<Int128>(dx1) * dy2 - static_cast<Int128>(dy1) * dx2;
  return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

// The interiors of ab and cd cross at one point that is an end of neither.
inline bool ProperCross(const P& a, const P& b, const P& c, const P& d) {
  const int o1 = Orient(a, b, c), o2 = Orient(a, b, d);
  if (o1 == 0 || o2 == 0 || o1 == o2) return false;
  const int o3 = Orient(c, d, a), o4 = Orient(c, d, b);
  return o3 != 0 && o4 != 0 && o3 != o4;
}

// p lies on the closed segment ab.
inline bool OnSegment(const P& a, const P& b, const P& p) {
  return Orient(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
         std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

// A closed box [x0, x1] x [y0, y1].
struct Box {
  int64_t x0, y0, x1, y1;
};

inline bool InBox(const P& p, const Box& box) {
  return p.x >= box.x0 && p.x <= box.x1 && p.y >= box.y0 && p.y <= box.y1;
}

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_EXACT_GEOMETRY_H_
