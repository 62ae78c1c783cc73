// The inverse Transverse Mercator against PROJ, through GDAL's gdaltransform.
#include "geometry/tm.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace sima2mif {
namespace {

// Both strings must describe one projection, since the test reads coordsys with ParseTmCoordSys
// and hands proj to gdaltransform.
struct Zone {
  const char* coordsys;  // as in the coordinate-system list
  const char* proj;      // the same projection for PROJ
};

// Easting first, the x y order in which gdaltransform reads a point.
struct EN {
  double e, n;
};

// Runs gdaltransform from `proj` to geographic coordinates on the same
// ellipsoid; one "lon lat" pair a point.
std::vector<std::pair<double, double>> ProjInverse(const std::string& proj,
                                                   const std::string& ellps,
                                                   const std::vector<EN>& points) {
  std::string cmd = "printf '";
  for (const EN& p : points) {
    char buf[64];
    // Three decimals carry the test's points exactly, as none has more. The doubled backslash
    // leaves a literal \n in the command, which the shell's printf turns into the line end.
    std::snprintf(buf, sizeof buf, "%.3f %.3f\\n", p.e, p.n);
    cmd += buf;
  }
  // The target has the source's ellipsoid, so only the projection is undone and no datum shift
  // enters the result.
  cmd += "' | gdaltransform -output_xy -s_srs '" + proj + " +no_defs' -t_srs '+proj=longlat +ellps=" +
         ellps + " +no_defs'";
  std::vector<std::pair<double, double>> out;
  FILE* f = ::popen(cmd.c_str(), "r");
  if (f == nullptr) return out;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  ::pclose(f);
  // Reading stops at the first text that is not a number, so a failed command gives a short or
  // empty list, which the caller's size check catches.
  std::istringstream in(text);
  double lon, lat;
  while (in >> lon >> lat) out.emplace_back(lon, lat);
  return out;
}

TEST(TmTest, InverseAgreesWithProjToAMillimetre) {
  const std::vector<Zone> zones = {
      {"8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0",
       "+proj=tmerc +lat_0=36 +lon_0=139.833333333333 +k=0.9999 +x_0=0 +y_0=0 +ellps=GRS80"},
      {"8, 152, 7, 129.5, 33, 0.9999, 0, 0",
       "+proj=tmerc +lat_0=33 +lon_0=129.5 +k=0.9999 +x_0=0 +y_0=0 +ellps=GRS80"},
      {"8, 152, 7, 154, 26, 0.9999, 0, 0",
       "+proj=tmerc +lat_0=26 +lon_0=154 +k=0.9999 +x_0=0 +y_0=0 +ellps=GRS80"},
      {"8, 97, 7, 142.25, 44, 0.9999, 0, 0",
       "+proj=tmerc +lat_0=44 +lon_0=142.25 +k=0.9999 +x_0=0 +y_0=0 +ellps=bessel"},
      {"8, 152, 7, 135, 0, 0.9996, 500000, 0",
       "+proj=tmerc +lat_0=0 +lon_0=135 +k=0.9996 +x_0=500000 +y_0=0 +ellps=GRS80"},
  };
  // The last point is meant for the zone with latitude origin 0 and false easting 500000: there it
  // lies 201 km west of the central meridian, near 36 degrees north.
  const std::vector<EN> points = {{0, 0},           {12000.123, -50000.456}, {140000, -140000},
                                  {-250000, 280000}, {-3.5, 299999.999},    {299000, 4000000}};
  for (const Zone& z : zones) {
    TmParams p;
    bool tokyo = false;
    ASSERT_TRUE(ParseTmCoordSys(z.coordsys, &p, &tokyo)) << z.coordsys;
    // The ellipsoid follows the parsed flag, so a wrong flag also spoils the expected values.
    const std::string ellps = tokyo ? "bessel" : "GRS80";
    const auto expected = ProjInverse(z.proj, ellps, points);
    // Stops here on a short list, as expected[i] below would read past its end.
    ASSERT_EQ(expected.size(), points.size()) << "gdaltransform failed for " << z.proj;
    for (size_t i = 0; i < points.size(); ++i) {
      double lat, lon;
      InverseTm(p, points[i].e, points[i].n, &lat, &lon);
      // A millimetre is about 9e-9 degrees of latitude; of longitude,
      // that divided by the cosine of the latitude.
      const double mm_lat = 1e-3 / 111320.0;
      // At latitude 36 the cosine is about 0.81, so 9.0e-9 degrees becomes 1.1e-8.
      const double mm_lon = mm_lat / std::cos(lat * 3.14159265358979 / 180);
      EXPECT_NEAR(lat, expected[i].second, mm_lat) << z.coordsys << " point " << i;
      EXPECT_NEAR(lon, expected[i].first, mm_lon) << z.coordsys << " point " << i;
    }
  }
}

TEST(TmTest, CoordSysParameters) {
  TmParams p;
  // Starts as true so that the check below proves the parser clears it.
  bool tokyo = true;
  ASSERT_TRUE(ParseTmCoordSys("8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0", &p, &tokyo));
  EXPECT_FALSE(tokyo);
  EXPECT_DOUBLE_EQ(p.lon0_deg, 139.833333333333);
  EXPECT_DOUBLE_EQ(p.lat0_deg, 36);
  EXPECT_DOUBLE_EQ(p.k0, 0.9999);
  EXPECT_DOUBLE_EQ(p.ellipsoid.a, kGrs80.a);
  // Also covers commas without blanks and a Bounds clause after the last parameter.
  ASSERT_TRUE(ParseTmCoordSys("8,97,7,131,26,0.9999,10,20 Bounds (0, 0) (1, 1)", &p, &tokyo));
  EXPECT_TRUE(tokyo);
  EXPECT_DOUBLE_EQ(p.ellipsoid.a, kBessel1841.a);
  EXPECT_DOUBLE_EQ(p.false_easting, 10);
  EXPECT_DOUBLE_EQ(p.false_northing, 20);
  // In order: empty, a first number other than 8, a second that is neither 152 nor 97, a third
  // other than 7, a list ending after the scale, and a longitude that is no number.
  for (const char* bad : {"", "1, 152, 7, 139, 36, 0.9999, 0, 0", "8, 104, 7, 139, 36, 0.9999, 0, 0",
                          "8, 152, 2, 139, 36, 0.9999, 0, 0", "8, 152, 7, 139, 36, 0.9999",
                          "8, 152, 7, abc, 36, 0.9999, 0, 0"}) {
    EXPECT_FALSE(ParseTmCoordSys(bad, &p, &tokyo)) << bad;
  }
}

TEST(TmTest, TheProjectionOfAPlaneZone) {
  const struct {
    int zone;
    double lon0, lat0;
  } zones[] = {{1, 129.5, 33}, {9, 139.833333333333, 36}, {19, 154, 26}};
  for (const auto& z : zones) {
    const TmParams p = PlaneZoneTm(z.zone);
    // Equal within 4 units in the last place, about 1.1e-13 here, so zone 9 must carry the
    // twelve-decimal value: 139 + 50/60 differs by 3.3e-13 and would fail.
    EXPECT_DOUBLE_EQ(p.lon0_deg, z.lon0) << z.zone;
    EXPECT_DOUBLE_EQ(p.lat0_deg, z.lat0) << z.zone;
    EXPECT_DOUBLE_EQ(p.k0, 0.9999) << z.zone;
    EXPECT_DOUBLE_EQ(p.ellipsoid.a, kGrs80.a) << z.zone;
    EXPECT_EQ(p.false_easting, 0) << z.zone;
  }
}

}  // namespace
}  // namespace sima2mif
