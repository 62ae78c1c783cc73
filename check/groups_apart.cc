#include "check/groups_apart.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "check/box_grid.h"

namespace sima2mif {

namespace {

// A group shown not to overlap, or a live parcel in none, by its box
// (doubled coordinates).
struct Unit {
  Box box;
  uint32_t group;  // TiledGroups::kNone for a parcel alone
};

// A uniform grid over the units' boxes (one or more), its cells about as
// large as the average box and no more than about four a unit.
class UnitGrid {
 public:
  explicit UnitGrid(const std::vector<Unit>& units) {
    long double sum_w = 0, sum_h = 0;
    for (const Unit& u : units) {
      all_ = Box{std::min(all_.x0, u.box.x0), std::min(all_.y0, u.box.y0),
                 std::max(all_.x1, u.box.x1), std::max(all_.y1, u.box.y1)};
      sum_w += static_cast<long double>(u.box.x1 - u.box.x0);
      sum_h += static_cast<long double>(u.box.y1 - u.box.y0);
    }
    const auto n = static_cast<long double>(units.size());
    long double side = std::max({sum_w / n, sum_h / n, 1.0L});
    const long double span_x = static_cast<long double>(all_.x1 - all_.x0) + 1;
    const long double span_y = static_cast<long double>(all_.y1 - all_.y0) + 1;
    while ((span_x / side + 1) * (span_y / side + 1) > 4 * n + 16) side *= 1.5L;
    side_ = static_cast<int64_t>(std::ceil(side));
    nx_ = (all_.x1 - all_.x0) / side_ + 1;
    ny_ = (all_.y1 - all_.y0) / side_ + 1;
  }
  size_t CellCount() const { return static_cast<size_t>(nx_ * ny_); }
  // The box meets more than 16 cells.
  bool Large(const Box& b) const {
    return (Col(b.x1) - Col(b.x0) + 1) * (Row(b.y1) - Row(b.y0) + 1) > 16;
  }
  // fn(c) for each cell the box meets.
  template <typename Fn>
  void Cells(const Box& b, Fn&& fn) const {
    for (int64_t y = Row(b.y0); y <= Row(b.y1); ++y) {
      for (int64_t x = Col(b.x0); x <= Col(b.x1); ++x) fn(static_cast<size_t>(y * nx_ + x));
    }
  }

 private:
  int64_t Col(int64_t x) const { return (x - all_.x0) / side_; }
  int64_t Row(int64_t y) const { return (y - all_.y0) / side_; }

  Box all_{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  int64_t side_ = 1, nx_ = 1, ny_ = 1;
};

// Which units' boxes share area with another's: the units in each cell
// with one another (a counting sort lists them), and the units of large
// boxes with every other. Null when there are too many of those.
std::unique_ptr<std::vector<uint8_t>> NearUnits(const std::vector<Unit>& units) {
  if (units.empty()) return std::make_unique<std::vector<uint8_t>>();
  const UnitGrid grid(units);
  auto near = std::make_unique<std::vector<uint8_t>>(units.size(), 0);
  const auto meet = [&](size_t k, size_t m) {
    Box in;
    if (k != m && CommonArea(units[k].box, units[m].box, &in)) (*near)[k] = (*near)[m] = 1;
  };
  std::vector<uint32_t> start(grid.CellCount() + 1, 0), large;
  for (size_t k = 0; k < units.size(); ++k) {
    if (grid.Large(units[k].box)) {
      large.push_back(static_cast<uint32_t>(k));
    } else {
      grid.Cells(units[k].box, [&](size_t c) { ++start[c]; });
    }
  }
  if (large.size() * units.size() > 16 * units.size() + 1000000) return nullptr;
  for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  std::vector<uint32_t> listed(start.back());
  for (size_t k = 0; k < units.size(); ++k) {
    if (grid.Large(units[k].box)) continue;
    grid.Cells(units[k].box, [&](size_t c) { listed[--start[c]] = static_cast<uint32_t>(k); });
  }
  for (size_t c = 0; c + 1 < start.size(); ++c) {
    for (uint32_t a = start[c]; a < start[c + 1]; ++a) {
      for (uint32_t b = a + 1; b < start[c + 1]; ++b) meet(listed[a], listed[b]);
    }
  }
  for (const uint32_t l : large) {
    for (size_t m = 0; m < units.size(); ++m) meet(l, m);
  }
  return near;
}

// The groups shown not to overlap, as units.
std::vector<Unit> GroupUnits(const TiledGroups& groups) {
  std::vector<Unit> units;
  for (const TiledGroups::GroupBox& g : groups.ShownBoxes()) units.push_back({g.box, g.group});
  return units;
}

}  // namespace

bool AllApart(size_t live, const TiledGroups& groups) {
  if (live < 2) return true;  // no pair at all
  if (groups.Shown() != live) return false;
  const std::unique_ptr<std::vector<uint8_t>> near = NearUnits(GroupUnits(groups));
  return near != nullptr && std::find(near->begin(), near->end(), 1) == near->end();
}

std::unique_ptr<std::vector<uint8_t>> ParcelsToPair(const LiveRings& rings,
                                                    const TiledGroups& groups) {
  if (groups.ShownBoxes().empty()) return nullptr;
  std::vector<Unit> units = GroupUnits(groups);
  for (const uint32_t i : rings.Live()) {
    if (groups.GroupOf(i) == TiledGroups::kNone) units.push_back({rings.BoxOf(i), TiledGroups::kNone});
  }
  const std::unique_ptr<std::vector<uint8_t>> near = NearUnits(units);
  if (near == nullptr) return nullptr;
  std::vector<uint8_t> apart(rings.Count(), 0);  // by group
  for (size_t k = 0; k < units.size(); ++k) {
    if (units[k].group != TiledGroups::kNone && !(*near)[k]) apart[units[k].group] = 1;
  }
  auto listed = std::make_unique<std::vector<uint8_t>>(rings.Count(), 0);
  for (const uint32_t i : rings.Live()) {
    const uint32_t g = groups.GroupOf(i);
    (*listed)[i] = static_cast<uint8_t>(g == TiledGroups::kNone || !apart[g]);
  }
  return listed;
}

}  // namespace sima2mif
