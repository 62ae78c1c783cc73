// The holes of a parcel: each one's ring checks (ring_checks.h), then
// where they lie. A hole must lie inside the parcel's outer ring (touching
// it at points at most) and apart from the parcel's other holes; a hole
// that reaches outside, or crosses the outer ring, and two holes that
// overlap are named with the parcel.
#ifndef SIMA2MIF_CHECK_HOLE_CHECKS_H_
#define SIMA2MIF_CHECK_HOLE_CHECKS_H_

#include <cstddef>

#include "check/file_findings.h"
#include "check/file_parcels.h"
#include "check/ring_checks.h"

namespace sima2mif {

// Checks the holes of parcel i, whose outer ring's corners are in
// corners->outer[i] already, and adds their corners to `corners`.
void CheckHoles(const FileParcels& parcels, size_t i, RingCorners* corners, FileFindings& out);

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_HOLE_CHECKS_H_
