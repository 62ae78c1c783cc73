// The checks of a file's final points: two point numbers at one place,
// points farther from the origin than any plane rectangular zone reaches,
// the data's centre in latitude and longitude; and whether the file has
// parcels at all, and whether they share points.
#ifndef SIMA2MIF_CHECK_POINT_CHECKS_H_
#define SIMA2MIF_CHECK_POINT_CHECKS_H_

#include <string>

#include "check/file_state.h"
#include "core/stores.h"

namespace sima2mif {

// The point checks of the file of `fs` (which has ended), in this order:
// points out of the zone, equal coordinates, the centre (only when
// `coordsys_params` names a transverse Mercator zone), then a file with
// points but no block, or parcels that share no point. Frees the lists of
// final points of `fs` afterwards.
void CheckPoints(FileState& fs, const SurveyStores& stores, const std::string& coordsys_params);

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_POINT_CHECKS_H_
