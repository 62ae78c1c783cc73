// The checks of one ring of a parcel (its outer ring or a hole): the same
// point twice in a row, fewer than three distinct corners, an area of
// zero, edges that cross.
#ifndef SIMA2MIF_CHECK_RING_CHECKS_H_
#define SIMA2MIF_CHECK_RING_CHECKS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "check/file_findings.h"
#include "check/file_parcels.h"

namespace sima2mif {

// The corners of each ring of an input's parcels (CheckRing), 0 for a
// ring that is no area.
struct RingCorners {
  explicit RingCorners(size_t parcels) : outer(parcels, 0), turn(parcels, 0) {}
  // The corners of hole h of parcel i (which has some).
  uint32_t Hole(size_t i, int32_t h) const { return holes[first_hole[i] + static_cast<size_t>(h)]; }

  std::vector<uint32_t> outer;  // by parcel
  // By parcel: its outer ring neither crosses nor touches itself, and
  // goes round counterclockwise (1) or clockwise (-1); 0 when not known to.
  std::vector<int8_t> turn;
  // Each parcel's holes in order, parcel i's from first_hole[i] on (empty
  // while no parcel has a hole).
  std::vector<uint32_t> holes;
  std::vector<size_t> first_hole;
};

// The corners of the ring v[0 .. n-1] that the checks look at: the
// vertices without the repeat of the first that `closed` says the last
// one is, nor one the input wrote itself (harmless).
int32_t RingCornerCount(const TFudeVtxRec* v, int32_t n, bool closed);

// Checks ring `ring` of parcel i and returns its corners (RingCornerCount),
// or 0 when the ring is no area (no vertex, fewer than three distinct
// corners, an area of zero). Sets *turn, when given, for an outer ring
// (RingCorners::turn). With `star`, an outer ring star-shaped from the
// parcel's label point is known not to cross itself without the search
// (CheckShortcuts::star_rings).
uint32_t CheckRing(const FileParcels& parcels, size_t i, const ParcelRing& ring, FileFindings& out,
                   int8_t* turn = nullptr, bool star = true);

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_RING_CHECKS_H_
