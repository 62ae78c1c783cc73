// The parcels of an input that are areas, as the overlap test sees them:
// their outer rings, live holes, boxes and label points.
#ifndef SIMA2MIF_CHECK_LIVE_RINGS_H_
#define SIMA2MIF_CHECK_LIVE_RINGS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "check/exact_geometry.h"
#include "check/file_parcels.h"
#include "check/hole_boxes.h"
#include "check/pair_test.h"
#include "check/ring.h"
#include "check/ring_checks.h"
#include "check/ring_grid.h"

namespace sima2mif {

// The parcels that are areas, with their rings (their live holes too),
// boxes and label points in doubled coordinates.
class LiveRings {
 public:
  // `parcels` and `corners` (CheckRing's) must outlive this. Rings of many
  // corners get a grid of their edges; with `hole_boxes`, the holes of
  // each parcel a tree of their boxes (hole_boxes.h).
  LiveRings(const FileParcels& parcels, const RingCorners& corners, bool hole_boxes);

  // The live parcels in ascending order, among Count() parcels.
  const std::vector<uint32_t>& Live() const { return live_; }
  size_t Count() const { return corners_.outer.size(); }
  // The most corners of a ring of theirs.
  size_t Widest() const { return widest_; }
  Shape ShapeOf(uint32_t i) const {
    Shape s{RingOf(i), nullptr, 0, parcels_.Label(i), nullptr};
    if (!hole_start_.empty() && hole_start_[i + 1] > hole_start_[i]) {
      s.holes = &holes_[hole_start_[i]];
      s.hole_count = hole_start_[i + 1] - hole_start_[i];
      if (!hole_boxes_.empty()) s.hole_boxes = BoxesOf(i);
    }
    return s;
  }
  // The parcel's own box, which holds every vertex of its outer ring (a
  // box larger than the outline's only makes the overlap test look at
  // more edges, never changes its answer).
  Box BoxOf(uint32_t i) const {
    const TFudeRec& r = parcels_.Rec(i);
    return Box{2 * int64_t{r.MinX}, 2 * int64_t{r.MinY}, 2 * int64_t{r.MaxX}, 2 * int64_t{r.MaxY}};
  }

 private:
  Ring RingOf(uint32_t i) const {
    const uint32_t n = corners_.outer[i];
    return Ring{parcels_.Vertices(i), n, n > kGridCorners ? GridOf(i) : nullptr};
  }
  // The grid of parcel i's outer ring, which has more than kGridCorners
  // corners.
  const RingGrid* GridOf(uint32_t i) const;
  // The boxes of the holes of parcel i, which has live holes.
  const HoleBoxes* BoxesOf(uint32_t i) const;
  void AddHoles(uint32_t i);
  void AddHoleBoxes();

  const FileParcels& parcels_;
  const RingCorners& corners_;
  // The grids of the outer rings of many corners, by ascending parcel.
  std::vector<uint32_t> grid_parcels_;
  std::vector<std::unique_ptr<RingGrid>> grids_;
  std::vector<uint32_t> live_;
  size_t widest_ = 0;
  // The live holes of live parcels, parcel i's from hole_start_[i] to
  // hole_start_[i + 1] (empty when no parcel has a hole), with the grids
  // of those of many corners.
  std::vector<Ring> holes_;
  std::vector<size_t> hole_start_;
  std::vector<std::unique_ptr<RingGrid>> hole_grids_;
  // With hole_boxes: the trees of the parcels with live holes, by
  // ascending parcel.
  std::vector<uint32_t> box_parcels_;
  std::vector<HoleBoxes> hole_boxes_;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_LIVE_RINGS_H_
