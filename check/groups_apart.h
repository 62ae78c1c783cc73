// Which parcels the overlap test must pair at all, once TiledGroups has
// shown groups of them not to overlap one another: a group whose box
// shares no area with any other group's box, nor with the box of any
// parcel outside the groups, overlaps nothing, and its parcels need no
// place in the grid (the lots of a block between roads).
#ifndef SIMA2MIF_CHECK_GROUPS_APART_H_
#define SIMA2MIF_CHECK_GROUPS_APART_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "check/live_rings.h"
#include "check/tiled_groups.h"

namespace sima2mif {

// Fewer than two parcels are live, or every live parcel (`live` of them)
// lies in a group shown not to overlap and no group's box shares area
// with another's: no two parcels overlap, and the grid need not be made
// at all.
bool AllApart(size_t live, const TiledGroups& groups);

// By parcel: 1 for the live parcels that must be paired (all but those of
// groups apart), 0 for the others. Null when all must be: no group was
// shown, or the boxes lie over one another in such numbers (long roads
// everywhere) that telling would take longer than pairing them.
std::unique_ptr<std::vector<uint8_t>> ParcelsToPair(const LiveRings& rings,
                                                    const TiledGroups& groups);

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_GROUPS_APART_H_
