/*
 * Passes a run's maps, the neighbouring ones and the fit's quality to the checker.
 */
#include "run/map_checks.h"

namespace sima2mif {

void NoteMapsForChecks(Checker& checker, const std::vector<MapDocument>& maps,
                       const ZoneSystem& system, const std::optional<ControlFit>& fit,
                       const std::vector<NeighbourMap>& neighbours) {
  for (const MapDocument& m : maps) {
    // With a fit and system.zone 9, a zone 0 map is noted in zone 9; without a fit it stays 0.
    const bool placed = m.zone == 0 && fit.has_value();
    checker.AddMap(m.name, placed ? system.zone : m.zone, placed, m.map_name);
  }
  if (!neighbours.empty()) checker.AddNeighbourMaps(neighbours);
  // worst defaults to 0, so with no rows it would index past the end.
  if (fit && !fit->rows.empty()) {
    PlacementFit quality;
    quality.rmse = fit->rmse;
    quality.worst = fit->rows[fit->worst].distance;
    quality.worst_point = fit->rows[fit->worst].name;
    quality.limit = fit->max_residual;
    checker.SetPlacementFit(quality);
  }
}

}  // namespace sima2mif
