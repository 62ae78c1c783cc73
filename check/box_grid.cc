#include "check/box_grid.h"

#include <cmath>

namespace sima2mif {

void CellLayout::Choose() {
  const long double n = static_cast<long double>(boxes_);
  long double cell = std::max({sum_w_ / n, sum_h_ / n, 1.0L});
  // No more cells than about four per box.
  const long double span_x = static_cast<long double>(all_.x1 - all_.x0) + 1;
  const long double span_y = static_cast<long double>(all_.y1 - all_.y0) + 1;
  while ((span_x / cell + 1) * (span_y / cell + 1) > 4 * n + 16) cell *= 1.5L;
  cs_ = static_cast<int64_t>(std::ceil(cell));
  nx_ = (all_.x1 - all_.x0) / cs_ + 1;
  ny_ = (all_.y1 - all_.y0) / cs_ + 1;
}

BoxGrid::BoxGrid(const LiveRings& rings, const std::vector<uint8_t>* listed)
    : rings_(rings), listed_(listed) {
  for (const uint32_t i : rings.Live()) Measure(rings.BoxOf(i));
  Choose();
  ListMembers();
}

// A counting sort: start_[c] first counts, then ends, then (filled from
// the last parcel back) begins cell c; each cell lists its small parcels
// in ascending order.
void BoxGrid::ListMembers() {
  const std::vector<uint32_t>& live = rings_.Live();
  start_ = BlockArray<uint32_t>(CellCount() + 1);
  for (const uint32_t i : live) {
    if (!Listed(i)) continue;
    const Box b = rings_.BoxOf(i);
    if (IsLarge(b)) {
      large_.push_back(i);
    } else {
      Cells(b, [&](size_t c) { ++start_[c]; });
    }
  }
  for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
  members_ = BlockArray<uint32_t>(start_[start_.size() - 1]);
  for (size_t k = live.size(); k-- > 0;) {
    if (!Listed(live[k])) continue;
    const Box b = rings_.BoxOf(live[k]);
    if (IsLarge(b)) continue;
    Cells(b, [&](size_t c) { members_[--start_[c]] = static_cast<uint32_t>(k); });
  }
}

}  // namespace sima2mif
