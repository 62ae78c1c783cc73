// The inverse Transverse Mercator projection: plane rectangular
// coordinates back to latitude and longitude, by Krüger's series to the
// sixth order in the third flattening (well below a millimetre within a
// few hundred kilometres of the central meridian).
#ifndef SIMA2MIF_GEOMETRY_TM_H_
#define SIMA2MIF_GEOMETRY_TM_H_

#include <string_view>

namespace sima2mif {

struct Ellipsoid {
  double a;  // semi-major axis, metres
  double f;  // flattening
};

constexpr Ellipsoid kGrs80{6378137.0, 1.0 / 298.257222101};
constexpr Ellipsoid kBessel1841{6377397.155, 1.0 / 299.1528128};

struct TmParams {
  Ellipsoid ellipsoid = kGrs80;
  double lon0_deg = 0;  // central meridian
  double lat0_deg = 0;  // latitude of the origin
  double k0 = 1;        // scale on the central meridian
  double false_easting = 0;
  double false_northing = 0;
};

// Latitude and longitude (degrees, on the projection's ellipsoid) of the
// point `easting`, `northing` (metres).
void InverseTm(const TmParams& p, double easting, double northing, double* lat_deg,
               double* lon_deg);

// The parameters of a MapInfo CoordSys clause ("8, 152, 7, 139.833333333333,
// 36, 0.9999, 0, 0": projection type, datum, unit, origin longitude and
// latitude, scale, false easting and northing). True only for a Transverse
// Mercator (type 8) in metres (unit 7) on datum 152 (JGD2000/JGD2011, GRS
// 80) or 97 (Tokyo, Bessel 1841); *tokyo tells the latter.
bool ParseTmCoordSys(std::string_view params, TmParams* p, bool* tokyo);

// The projection of plane rectangular zone `zone` (1..19) on GRS 80, as
// its CoordSys clause (PlaneZoneParams) gives it.
TmParams PlaneZoneTm(int zone);

}  // namespace sima2mif

#endif  // SIMA2MIF_GEOMETRY_TM_H_
