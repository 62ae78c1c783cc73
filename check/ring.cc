/*
 * Locates a point against a ring by summing its edges' winding numbers, or through the grid when
 * there is one.
 */
#include "check/ring.h"

#include "check/ring_grid.h"

namespace sima2mif {

Where Locate(const Ring& r, const P& p) {
  if (r.grid) return r.grid->Locate(r, p);
  int wn = 0;
  for (size_t i = 0; i < r.n; ++i) {
    bool on;
    wn += Winding(r, i, p, &on);
    if (on) return Where::kOn;
  }
  return wn != 0 ? Where::kInside : Where::kOutside;
}

}  // namespace sima2mif
