/*
 * Gathers the parcels with a nonzero corner count in one ascending pass, so that a parcel's holes
 * are a slice of holes_ and its grid or box tree is found by binary search. The holes come first,
 * then their grid pointers, then the box trees, which are given addresses into holes_.
 */
#include "check/live_rings.h"

#include <algorithm>

namespace sima2mif {

LiveRings::LiveRings(const FileParcels& parcels, const RingCorners& corners, bool hole_boxes)
    : parcels_(parcels), corners_(corners) {
  if (!corners.first_hole.empty()) hole_start_.assign(corners.outer.size() + 1, 0);
  for (size_t i = 0; i < corners.outer.size(); ++i) {
    const uint32_t n = corners.outer[i];
    if (n != 0) {
      live_.push_back(static_cast<uint32_t>(i));
      widest_ = std::max<size_t>(widest_, n);
      if (n > kGridCorners) {
        grids_.push_back(std::make_unique<RingGrid>(Ring{parcels_.Vertices(i), n, nullptr}));
        grid_parcels_.push_back(static_cast<uint32_t>(i));
      }
      if (!hole_start_.empty()) AddHoles(static_cast<uint32_t>(i));
    }
    // Set for parcels that are not live too, giving them an empty slice: live holes of 2, 0 and 1
    // give starts 0, 2, 2, 3.
    if (!hole_start_.empty()) hole_start_[i + 1] = holes_.size();
  }
  // Only now, when holes_ no longer grows, do the grids find their rings.
  for (size_t k = 0, g = 0; k < holes_.size(); ++k) {
    // hole_grids_ was filled in the order of holes_ under this same size test, so g keeps step.
    if (holes_[k].n > kGridCorners) holes_[k].grid = hole_grids_[g++].get();
  }
  if (hole_boxes && !hole_start_.empty()) AddHoleBoxes();
}

void LiveRings::AddHoleBoxes() {
  for (const uint32_t i : live_) {
    const size_t count = hole_start_[i + 1] - hole_start_[i];
    if (count == 0) continue;
    box_parcels_.push_back(i);
    hole_boxes_.emplace_back(&holes_[hole_start_[i]], count);
  }
}

const HoleBoxes* LiveRings::BoxesOf(uint32_t i) const {
  // Without live holes, i would find another parcel's entry or the end; ShapeOf checks first.
  const auto it = std::lower_bound(box_parcels_.begin(), box_parcels_.end(), i);
  return &hole_boxes_[static_cast<size_t>(it - box_parcels_.begin())];
}

const RingGrid* LiveRings::GridOf(uint32_t i) const {
  const auto it = std::lower_bound(grid_parcels_.begin(), grid_parcels_.end(), i);
  return grids_[static_cast<size_t>(it - grid_parcels_.begin())].get();
}

void LiveRings::AddHoles(uint32_t i) {
  for (int32_t h = 0; h < parcels_.HoleCount(i); ++h) {
    const uint32_t n = corners_.Hole(i, h);
    if (n == 0) continue;
    holes_.push_back(Ring{parcels_.Vertices(parcels_.Hole(i, h)), n, nullptr});
    widest_ = std::max<size_t>(widest_, n);
    if (n > kGridCorners) hole_grids_.push_back(std::make_unique<RingGrid>(holes_.back()));
  }
}

}  // namespace sima2mif
