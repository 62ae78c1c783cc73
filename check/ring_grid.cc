#include "check/ring_grid.h"

#include <climits>
#include <cmath>

namespace sima2mif {

RingGrid::RingGrid(const Ring& r) : seen_(r.n, 0) {
  int64_t x1 = INT64_MIN, y1 = INT64_MIN;
  ox_ = INT64_MAX;
  oy_ = INT64_MAX;
  for (size_t k = 0; k < r.n; ++k) {
    ox_ = std::min<int64_t>(ox_, r.v[k].X);
    oy_ = std::min<int64_t>(oy_, r.v[k].Y);
    x1 = std::max<int64_t>(x1, r.v[k].X);
    y1 = std::max<int64_t>(y1, r.v[k].Y);
  }
  ChooseSide(r, x1, y1);
  nx_ = (x1 - ox_) / side_ + 1;
  ny_ = (y1 - oy_) / side_ + 1;
  ListEdges(r);
}

// About one cell an edge; then larger cells, until the edges are listed
// no more than about eight times each (long edges across many cells).
void RingGrid::ChooseSide(const Ring& r, int64_t x1, int64_t y1) {
  const long double area =
      static_cast<long double>(x1 - ox_ + 1) * static_cast<long double>(y1 - oy_ + 1);
  side_ = std::max<int64_t>(
      1, static_cast<int64_t>(std::ceil(std::sqrt(area / static_cast<long double>(r.n)))));
  for (;;) {
    int64_t listed = 0;
    for (size_t k = 0; k < r.n; ++k) {
      CellsOf(r, k, [&](int64_t cx0, int64_t cy0, int64_t cx1, int64_t cy1) {
        listed += (cx1 - cx0 + 1) * (cy1 - cy0 + 1);
      });
    }
    if (listed <= 8 * static_cast<int64_t>(r.n) + 64) break;
    side_ *= 2;
  }
}

// A counting sort: start_[c] first counts, then ends, then (filled from
// the last edge back) begins cell c's list; each cell lists its edges in
// ascending order.
void RingGrid::ListEdges(const Ring& r) {
  start_.assign(static_cast<size_t>(nx_ * ny_) + 1, 0);
  for (size_t k = 0; k < r.n; ++k) EachCell(r, k, [&](size_t c) { ++start_[c]; });
  for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
  edges_.resize(start_.back());
  for (size_t k = r.n; k-- > 0;) {
    EachCell(r, k, [&](size_t c) { edges_[--start_[c]] = static_cast<uint32_t>(k); });
  }
}

Where RingGrid::Locate(const Ring& r, const P& p) const {
  int wn = 0;
  bool on = false;
  ForEdgesNear(p.x >> 1, p.y >> 1, INT64_MAX / 4, (p.y + 1) >> 1, [&](size_t k) {
    bool on_edge;
    wn += Winding(r, k, p, &on_edge);
    on = on || on_edge;
  });
  if (on) return Where::kOn;
  return wn != 0 ? Where::kInside : Where::kOutside;
}

}  // namespace sima2mif
