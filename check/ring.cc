#include "check/ring.h"

#include "check/ring_grid.h"

namespace sima2mif {

bool StrictlyInside(const Ring& r, const P& p) {
  if (r.grid) return r.grid->StrictlyInside(r, p);
  int wn = 0;
  for (size_t i = 0; i < r.n; ++i) {
    bool on;
    wn += Winding(r, i, p, &on);
    if (on) return false;
  }
  return wn != 0;
}

}  // namespace sima2mif
