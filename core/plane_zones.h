// The 19 zones of the Japan Plane Rectangular Coordinate System (平面直角
// 座標系) as MapInfo projection parameters, the same as the shipped
// coordinate-system list: Transverse Mercator (type 8), metres (unit 7),
// scale 0.9999, no false easting or northing, each zone's origin.
#ifndef SIMA2MIF_CORE_PLANE_ZONES_H_
#define SIMA2MIF_CORE_PLANE_ZONES_H_

#include <optional>
#include <string>
#include <string_view>

namespace sima2mif {

// The geodetic datum of a zone. MapInfo has datum 152 for JGD2000 and none
// of its own for JGD2011, whose ellipsoid (GRS 80) and zones are the same:
// both are written as 152. Tokyo (the old Japanese datum, Bessel 1841) is 97.
enum class ZoneDatum { kJgd2011, kJgd2000, kTokyo };

constexpr int kFirstZone = 1;
constexpr int kLastZone = 19;

// The EPSG codes of zone 1 for each datum; zone N is the first + N - 1.
constexpr int kFirstEpsgJgd2011 = 6669;
constexpr int kFirstEpsgJgd2000 = 2443;
constexpr int kFirstEpsgTokyo = 30161;

// The projection parameters (ASCII) of `zone` (1..19) on `datum`, as they
// follow "CoordSys Earth Projection "; nothing for a zone outside 1..19.
std::optional<std::string> PlaneZoneParams(int zone, ZoneDatum datum);

// The zone and datum of an EPSG code of the three ranges above, or nothing.
struct ZoneOfEpsg {
  int zone;
  ZoneDatum datum;
};
std::optional<ZoneOfEpsg> PlaneZoneOfEpsg(int epsg);

// The EPSG code of `zone` (1..19) on `datum`; 0 for a zone outside 1..19.
int PlaneZoneEpsg(int zone, ZoneDatum datum);

// The EPSG code of a table set written with the projection parameters
// `params` (what follows "CoordSys Earth Projection "): when they are a
// zone's as PlaneZoneParams writes them (blanks aside), that zone's code on
// Tokyo for MapInfo datum 97, and for datum 152 on `jgd` (JGD2011 or
// JGD2000: MapInfo writes both alike, so the user's choice decides); 0 for
// any other parameters, empty ones included. The one place where a table
// set's coordinate system becomes an EPSG code.
int EpsgOfParams(std::string_view params, ZoneDatum jgd);

}  // namespace sima2mif

#endif  // SIMA2MIF_CORE_PLANE_ZONES_H_
