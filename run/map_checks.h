// What the check pass is told of a run's map XML documents, so that it
// can look at where the maps of the set lie (check/map_places.h).
#ifndef SIMA2MIF_RUN_MAP_CHECKS_H_
#define SIMA2MIF_RUN_MAP_CHECKS_H_

#include <optional>
#include <vector>

#include "check/checker.h"
#include "core/plane_zones.h"
#include "run/georef.h"
#include "run/input_files.h"

namespace sima2mif {

// Tells `checker` the documents `maps` that a run read (each in its
// declared zone, a map of 任意座標系 placed by `fit` in the tables' zone
// `system`), the documents of the same inputs that other sets hold
// (`neighbours`, with their places), and how well the fit placed it.
void NoteMapsForChecks(Checker& checker, const std::vector<MapDocument>& maps,
                       const ZoneSystem& system, const std::optional<ControlFit>& fit,
                       const std::vector<NeighbourMap>& neighbours);

}  // namespace sima2mif

#endif  // SIMA2MIF_RUN_MAP_CHECKS_H_
