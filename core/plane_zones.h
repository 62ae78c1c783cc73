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

// A table's coordinate system as far as its readers can name it: zone
// 1..19 on a datum, or zone 0, a local plane (任意座標, NonEarth), which has
// no EPSG code.
struct ZoneSystem {
  int zone = 0;
  ZoneDatum datum = ZoneDatum::kJgd2011;
  bool operator==(const ZoneSystem&) const = default;
};

// The EPSG code of `system`: 6669.. (JGD2011), 2443.. (JGD2000), 30161..
// (Tokyo) for zones 1..19, 0 for a local plane. The one place that maps a
// coordinate system to its code: every writer that names a code takes it
// from here.
int EpsgCode(const ZoneSystem& system);

// How messages and the list name a zone: "第IX系" (Roman numerals, as the
// surveying records write them); empty outside 1..19.
std::string ZoneName(int zone);

// How messages name a datum: "JGD2011", "JGD2000", "旧日本測地系 Tokyo".
const char* DatumName(ZoneDatum datum);

// The datum a coordinate-system list entry's display text (UTF-8) names:
// JGD2011 or JGD2000 when it names one of them and not the other, Tokyo
// when it names Tokyo or 旧日本測地系; nothing otherwise ("(JGD2011/JGD2000)"
// included).
std::optional<ZoneDatum> DatumNamedIn(std::string_view display_text);

}  // namespace sima2mif

#endif  // SIMA2MIF_CORE_PLANE_ZONES_H_
