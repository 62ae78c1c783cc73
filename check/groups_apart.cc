#include "check/groups_apart.h"

#include <algorithm>

#include "check/box_grid.h"

namespace sima2mif {

namespace {

// A group shown not to overlap, or a live parcel in none, by its box
// (doubled coordinates).
struct Unit {
  Box box;
  uint32_t group;  // TiledGroups::kNone for a parcel alone
};

// Which units' boxes share area with another's: the units in each cell
// with one another (a counting sort lists them), and the units of large
// boxes with every other. Null when there are too many of those.
std::unique_ptr<std::vector<uint8_t>> NearUnits(const std::vector<Unit>& units) {
  if (units.empty()) return std::make_unique<std::vector<uint8_t>>();
  CellLayout grid;
  for (const Unit& u : units) grid.Measure(u.box);
  grid.Choose();
  auto near = std::make_unique<std::vector<uint8_t>>(units.size(), 0);
  const auto meet = [&](size_t k, size_t m) {
    Box in;
    if (k != m && CommonArea(units[k].box, units[m].box, &in)) (*near)[k] = (*near)[m] = 1;
  };
  std::vector<uint32_t> start(grid.CellCount() + 1, 0), large;
  for (size_t k = 0; k < units.size(); ++k) {
    if (grid.IsLarge(units[k].box)) {
      large.push_back(static_cast<uint32_t>(k));
    } else {
      grid.Cells(units[k].box, [&](size_t c) { ++start[c]; });
    }
  }
  if (large.size() * units.size() > 16 * units.size() + 1000000) return nullptr;
  for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  std::vector<uint32_t> listed(start.back());
  for (size_t k = 0; k < units.size(); ++k) {
    if (grid.IsLarge(units[k].box)) continue;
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
