// The edges of a ring of many corners in a uniform grid over its box, so
// that the edges near a small box, or to the right of a point, are found
// without reading the whole ring: a road or a waterway of thousands of
// corners beside thousands of lots.
#ifndef SIMA2MIF_CHECK_RING_GRID_H_
#define SIMA2MIF_CHECK_RING_GRID_H_

#include <algorithm>
#include <cstdint>
#include <vector>

#include "check/ring.h"

namespace sima2mif {

// Rings of more corners than this get a grid of their edges for the
// tests between rings.
constexpr uint32_t kGridCorners = 64;

class RingGrid {
 public:
  // About one cell an edge; cells grow until long edges are listed no
  // more than about eight times each. The grid keeps no pointer to `r`:
  // the calls below are given the same ring again.
  explicit RingGrid(const Ring& r);

  // Calls fn(k) once for each edge listed in a cell that meets the box
  // [x0, x1] x [y0, y1] (stores' units): every edge whose box meets it.
  template <typename Fn>
  void ForEdgesNear(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Fn&& fn) const {
    const int64_t cx0 = std::max<int64_t>(0, Cell(x0 - ox_));
    const int64_t cx1 = std::min(nx_ - 1, Cell(x1 - ox_));
    const int64_t cy0 = std::max<int64_t>(0, Cell(y0 - oy_));
    const int64_t cy1 = std::min(ny_ - 1, Cell(y1 - oy_));
    if (cx0 > cx1 || cy0 > cy1) return;
    NextStamp();
    for (int64_t y = cy0; y <= cy1; ++y) {
      for (int64_t x = cx0; x <= cx1; ++x) {
        const size_t c = static_cast<size_t>(y * nx_ + x);
        for (uint32_t u = start_[c]; u < start_[c + 1]; ++u) {
          const uint32_t k = edges_[u];
          if (seen_[k] == stamp_) continue;
          seen_[k] = stamp_;
          fn(k);
        }
      }
    }
  }

  // As Locate (ring.h): only the edges that meet the line through p on
  // its right can count or hold p.
  Where Locate(const Ring& r, const P& p) const;

 private:
  // The cells of edge k's box, as a range: fn(cx0, cy0, cx1, cy1).
  template <typename Fn>
  void CellsOf(const Ring& r, size_t k, Fn&& fn) const {
    const TFudeVtxRec& a = r.v[k];
    const TFudeVtxRec& b = r.v[r.Next(k)];
    fn((std::min(a.X, b.X) - ox_) / side_, (std::min(a.Y, b.Y) - oy_) / side_,
       (std::max(a.X, b.X) - ox_) / side_, (std::max(a.Y, b.Y) - oy_) / side_);
  }
  // Each cell of edge k, by its index: fn(c).
  template <typename Fn>
  void EachCell(const Ring& r, size_t k, Fn&& fn) const {
    CellsOf(r, k, [&](int64_t cx0, int64_t cy0, int64_t cx1, int64_t cy1) {
      for (int64_t y = cy0; y <= cy1; ++y) {
        for (int64_t x = cx0; x <= cx1; ++x) fn(static_cast<size_t>(y * nx_ + x));
      }
    });
  }
  void ChooseSide(const Ring& r, int64_t x1, int64_t y1);
  void ListEdges(const Ring& r);
  // The cell of an offset from the grid's corner, rounded down; far
  // offsets are only compared with the grid's ends.
  int64_t Cell(int64_t d) const {
    if (d < 0) return -1;
    return d / side_;
  }
  void NextStamp() const {
    if (++stamp_ == 0) {
      std::fill(seen_.begin(), seen_.end(), 0);
      stamp_ = 1;
    }
  }

  int64_t ox_, oy_, side_, nx_ = 0, ny_ = 0;
  std::vector<uint32_t> start_, edges_;
  mutable std::vector<uint32_t> seen_;
  mutable uint32_t stamp_ = 0;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_RING_GRID_H_
