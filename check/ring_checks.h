// The checks of one parcel's ring: the same point twice in a row, fewer
// than three distinct corners, an area of zero, edges that cross.
#ifndef SIMA2MIF_CHECK_RING_CHECKS_H_
#define SIMA2MIF_CHECK_RING_CHECKS_H_

#include <cstddef>
#include <cstdint>

#include "check/file_findings.h"
#include "check/file_parcels.h"

namespace sima2mif {

// Checks parcel i and returns the corners of its ring for the overlap
// test (its vertices without the closing repeat), or 0 when the parcel is
// no area (no vertex, fewer than three distinct corners, an area of zero).
uint32_t CheckRing(const FileParcels& parcels, size_t i, FileFindings& out);

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_RING_CHECKS_H_
