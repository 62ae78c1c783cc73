// A parcel's ring as the check pass reads it from the vertex store, and
// whether a point lies inside it.
#ifndef SIMA2MIF_CHECK_RING_H_
#define SIMA2MIF_CHECK_RING_H_

#include <cstddef>

#include "check/exact_geometry.h"
#include "core/stores.h"

namespace sima2mif {

class RingGrid;

// A ring without its closing repeat: edge k runs from vertex k to vertex
// (k + 1) % n. At() gives doubled coordinates (see exact_geometry.h). A
// ring of many corners may have a grid of its edges (ring_grid.h), which
// the tests below then use.
struct Ring {
  const TFudeVtxRec* v = nullptr;
  size_t n = 0;
  const RingGrid* grid = nullptr;
  P At(size_t k) const { return P{2 * int64_t{v[k].X}, 2 * int64_t{v[k].Y}}; }
  size_t Next(size_t k) const { return k + 1 == n ? 0 : k + 1; }
};

// What edge k adds to the winding number of p (doubled coordinates);
// sets *on when p lies on the edge.
inline int Winding(const Ring& r, size_t k, const P& p, bool* on) {
  const P a = r.At(k);
  const P b = r.At(r.Next(k));
  if (a.y <= p.y) {
    if (b.y > p.y) {
      const int o = Orient(a, b, p);
      *on = o == 0;
      return o > 0 ? 1 : 0;
    }
    *on = b.y == p.y && OnSegment(a, b, p);
    return 0;
  }
  if (b.y <= p.y) {
    const int o = Orient(a, b, p);
    *on = o == 0 && OnSegment(a, b, p);
    return o < 0 ? -1 : 0;
  }
  *on = false;
  return 0;
}

// Where a point lies against a ring: outside, on its outline, or inside
// it by the non-zero winding rule.
enum class Where { kOutside, kOn, kInside };

// Where p (doubled coordinates) lies against the ring.
Where Locate(const Ring& r, const P& p);

// p (doubled coordinates) strictly inside the ring: a point on the
// outline is not inside.
inline bool StrictlyInside(const Ring& r, const P& p) { return Locate(r, p) == Where::kInside; }

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_RING_H_
