// Two parcels of one file whose interiors meet (重なり).
//
// First, groups of parcels that share their sides (the lots of a block)
// are shown not to overlap one another as a whole (tiled_groups.h): their
// pairs need no test, and a group whose box meets no other's needs no
// place in the grid at all (groups_apart.h). Candidate pairs come from a
// uniform grid of the parcels' boxes (box_grid.h): small parcels whose
// boxes share area share a cell, and each pair is looked at only in the
// cell of its boxes' common corner; large parcels meet the small ones in
// the cells their outlines pass and the cells inside them
// (large_parcels.h), and each other by their boxes. Each candidate then
// goes through the exact pair test (pair_test.h); rings of many corners
// get a grid of their edges (ring_grid.h) for it. The pairs are reported
// in the order of the grid's cell of their common box's lower left
// corner, then of the parcels. A parcel's holes are not its interior: a
// parcel in another's hole does not overlap it.
#ifndef SIMA2MIF_CHECK_OVERLAPS_H_
#define SIMA2MIF_CHECK_OVERLAPS_H_

#include <cstdint>
#include <vector>

#include "check/file_findings.h"
#include "check/file_parcels.h"
#include "check/ring_checks.h"
#include "check/tiled_groups.h"

namespace sima2mif {

// `corners`: of each parcel's rings (CheckRing); a parcel whose outer ring
// is no area overlaps nothing, and holes that are no area are left out.
// `groups`: the parcels' groups (finished), of those without holes whose
// outer rings neither cross nor touch themselves; with `groups_apart`, the
// groups apart from all others are left out of the grid (groups_apart.h).
// With `hole_boxes`, parcels with holes get a tree of their boxes
// (hole_boxes.h). Each overlapping pair is named once, on the later parcel.
void CheckOverlaps(const FileParcels& parcels, const RingCorners& corners,
                   const TiledGroups& groups, bool groups_apart, bool hole_boxes,
                   FileFindings& out);

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_OVERLAPS_H_
