// Maps in the wrong place: the checks of where the map XML documents of a
// set lie against one another, one finding a map (or a pair of maps).
//
// - A map far from the others of its municipality: the maps are joined
//   into clusters of maps within kMapGapMetres of one another (on the
//   ground, whatever zone each declares); a map outside the largest
//   cluster lies kilometres beyond the others' extent.
// - A map in the wrong zone, by its signs: its coordinates are more than
//   kZoneReachMetres from its zone's origin or fall outside Japan; it lies
//   near its zone's origin while the others do not; or, far from the
//   others, it would lie among them were its coordinates another zone's.
// - Two maps whose parcels overlap (a block shifted onto its neighbour):
//   one summary a pair of maps, with how many parcels overlap, the area of
//   those that lie deep in the other map's (their inner point inside one
//   of its parcels) and the overlap's extent, beside a finding for each
//   pair of parcels.
// - A map of 任意座標系 placed by control points whose fit's RMSE exceeds
//   what its 精度区分 allows (甲一 2 cm … 乙三 100 cm), else the default
//   limit of the residuals.
//
// A map is its parcels: a map without parcels is not looked at. Findings
// name the map's document as their file, its 地図名 as their subject, and
// the distance or area in their message; a map's finding is placed on its
// extent (FindingPlace::kBox).
#ifndef SIMA2MIF_CHECK_MAP_PLACES_H_
#define SIMA2MIF_CHECK_MAP_PLACES_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/finding.h"
#include "core/stores.h"

namespace sima2mif {

// Maps closer than this on the ground belong together.
constexpr double kMapGapMetres = 10000;
// The farthest a zone's coordinates reach from its origin in use.
constexpr double kZoneReachMetres = 300000;
// Near a zone's origin: a map's extent within this of it, while the others
// stay kMapGapMetres away.
constexpr double kNearOriginMetres = 1000;

// A map XML document of the set, whose parcels the stores hold.
struct SetMap {
  size_t file = 0;         // the index of its findings' file
  std::string map_name;    // 地図名, UTF-8
  int zone = 0;            // the zone of its coordinates (1..19); 0: a local frame
  bool placed = false;     // of 任意座標系, placed in `zone` by control points
  int32_t first_fude = 0;  // its parcels, FudeStore indices first..last
  int32_t last_fude = -1;
};

// A document of the same municipality in another set (a batch puts each
// system into a folder of its own): where one of its points lies.
struct NeighbourMap {
  std::string name;  // its path, for messages
  int zone = 0;      // 1..19
  int32_t x = 0, y = 0;  // a point of it, store orientation, thousandths
};

// How well a fit to control points placed the set's map of 任意座標系.
struct PlacementFit {
  double rmse = 0;           // metres
  double worst = 0;          // the largest residual, metres
  std::string worst_point;   // its control point's name, CP932
  double limit = 0.10;       // the residual that refuses the fit, metres
};

struct MapPlaceFinding {
  size_t file;
  FindingKey key;
  Finding finding;
};

// The findings about where the maps of a set lie. `fit`: of the set's map
// of 任意座標系, when control points placed it (its SetMap is `placed`).
// `parcel_line` gives the line of a parcel's record in its document.
std::vector<MapPlaceFinding> CheckMapPlaces(const SurveyStores& stores,
                                            const std::vector<SetMap>& maps,
                                            const std::vector<NeighbourMap>& neighbours,
                                            const std::optional<PlacementFit>& fit,
                                            const std::function<int64_t(int32_t)>& parcel_line);

// The mean square error a 精度区分 allows a boundary point, in metres
// (甲一 0.02 … 乙三 1.00); nothing for a text that is none of the six.
std::optional<double> AccuracyTolerance(std::string_view accuracy_cp932);

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_MAP_PLACES_H_
