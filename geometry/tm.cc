/*
 * Turns projected metres back into degrees, and reads a projection's parameters from a CoordSys
 * text. ParseTmCoordSys fills a TmParams, PlaneZoneTm does the same for a numbered zone, and
 * InverseTm takes such a TmParams with each point. InverseTm works out the ellipsoid's
 * coefficients anew on every call, undoes offsets and scale, and goes from Gauss-Krüger
 * coordinates through the conformal latitude to the geodetic one.
 */
#include "geometry/tm.h"

#include <cmath>
#include <charconv>
#include <system_error>
#include <vector>

#include "core/plane_zones.h"

namespace sima2mif {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

struct Series {
  double A;         // the rectifying radius
  double alpha[7];  // conformal latitude -> Gauss-Krüger (index 1..6)
  double beta[7];   // Gauss-Krüger -> conformal latitude
  double delta[7];  // conformal -> geodetic latitude
  double e;         // first eccentricity
};

// Each coefficient is a polynomial in the third flattening n, cut off after n^6. For GRS 80 n is
// about 0.00168, so each further power is some 600 times smaller.
Series MakeSeries(const Ellipsoid& el) {
  const double n = el.f / (2 - el.f);
  const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
  Series s;
  s.A = el.a / (1 + n) * (1 + n2 / 4 + n4 / 64 + n6 / 256);
  s.alpha[0] = s.beta[0] = s.delta[0] = 0;
  s.alpha[1] = n / 2 - 2 * n2 / 3 + 5 * n3 / 16 + 41 * n4 / 180 - 127 * n5 / 288 + 7891 * n6 / 37800;
  s.alpha[2] = 13 * n2 / 48 - 3 * n3 / 5 + 557 * n4 / 1440 + 281 * n5 / 630 - 1983433 * n6 / 1935360;
  s.alpha[3] = 61 * n3 / 240 - 103 * n4 / 140 + 15061 * n5 / 26880 + 167603 * n6 / 181440;
  s.alpha[4] = 49561 * n4 / 161280 - 179 * n5 / 168 + 6601661 * n6 / 7257600;
  s.alpha[5] = 34729 * n5 / 80640 - 3418889 * n6 / 1995840;
  s.alpha[6] = 212378941 * n6 / 319334400;
  s.beta[1] = n / 2 - 2 * n2 / 3 + 37 * n3 / 96 - n4 / 360 - 81 * n5 / 512 + 96199 * n6 / 604800;
  s.beta[2] = n2 / 48 + n3 / 15 - 437 * n4 / 1440 + 46 * n5 / 105 - 1118711 * n6 / 3870720;
  s.beta[3] = 17 * n3 / 480 - 37 * n4 / 840 - 209 * n5 / 4480 + 5569 * n6 / 90720;
  s.beta[4] = 4397 * n4 / 161280 - 11 * n5 / 504 - 830251 * n6 / 7257600;
  s.beta[5] = 4583 * n5 / 161280 - 108847 * n6 / 3991680;
  s.beta[6] = 20648693 * n6 / 638668800;
  s.delta[1] = 2 * n - 2 * n2 / 3 - 2 * n3 + 116 * n4 / 45 + 26 * n5 / 45 - 2854 * n6 / 675;
  s.delta[2] = 7 * n2 / 3 - 8 * n3 / 5 - 227 * n4 / 45 + 2704 * n5 / 315 + 2323 * n6 / 945;
  s.delta[3] = 56 * n3 / 15 - 136 * n4 / 35 - 1262 * n5 / 105 + 73814 * n6 / 2835;
  s.delta[4] = 4279 * n4 / 630 - 332 * n5 / 35 - 399572 * n6 / 14175;
  s.delta[5] = 4174 * n5 / 315 - 144838 * n6 / 6237;
  s.delta[6] = 601676 * n6 / 22275;
  s.e = std::sqrt(el.f * (2 - el.f));
  return s;
}

// The conformal latitude of geodetic latitude phi (radians).
double Conformal(const Series& s, double phi) {
  // asinh(tan phi) is the isometric latitude on a sphere; the atanh term takes off the part due to
  // the eccentricity. With e = 0 the result is phi itself.
  return std::atan(std::sinh(std::asinh(std::tan(phi)) - s.e * std::atanh(s.e * std::sin(phi))));
}

}  // namespace

void InverseTm(const TmParams& p, double easting, double northing, double* lat_deg,
               double* lon_deg) {
  const Series s = MakeSeries(p.ellipsoid);
  // The meridian distance of the origin's latitude, in units of A.
  const double chi0 = Conformal(s, p.lat0_deg * kDeg);
  double xi0 = chi0;
  for (int j = 1; j <= 6; ++j) xi0 += s.alpha[j] * std::sin(2 * j * chi0);

  // xi0 is added because the series count xi from the equator, while northings count from lat0. A
  // point at both false offsets gives xi = xi0 and eta = 0, and so comes back as lat0, lon0.
  const double xi = (northing - p.false_northing) / (p.k0 * s.A) + xi0;
  const double eta = (easting - p.false_easting) / (p.k0 * s.A);
  // Both sums must read the uncorrected xi and eta, so the corrections gather in copies that later
  // terms don't see.
  double xi1 = xi, eta1 = eta;
  for (int j = 1; j <= 6; ++j) {
    xi1 -= s.beta[j] * std::sin(2 * j * xi) * std::cosh(2 * j * eta);
    eta1 -= s.beta[j] * std::cos(2 * j * xi) * std::sinh(2 * j * eta);
  }
  const double chi = std::asin(std::sin(xi1) / std::cosh(eta1));
  double phi = chi;
  for (int j = 1; j <= 6; ++j) phi += s.delta[j] * std::sin(2 * j * chi);
  *lat_deg = phi / kDeg;
  *lon_deg = p.lon0_deg + std::atan2(std::sinh(eta1), std::cos(xi1)) / kDeg;
}

bool ParseTmCoordSys(std::string_view params, TmParams* p, bool* tokyo) {
  // from_chars, not strtod: the window's locale may use a decimal comma.
  std::vector<double> v;
  const char* c = params.data();
  const char* const end = c + params.size();
  while (c != end) {
    while (c != end && (*c == ' ' || *c == '\t')) ++c;
    double d = 0;
    auto [next, ec] = std::from_chars(c, end, d);
    if (ec != std::errc()) break;  // "Bounds (...)" and the like may follow
    v.push_back(d);
    c = next;
    while (c != end && (*c == ' ' || *c == '\t')) ++c;
    if (c == end || *c != ',') break;
    ++c;
  }
  // The size test comes first and keeps the indexing up to v[7] in bounds; numbers beyond the
  // eighth are ignored. *p and *tokyo are written only once type, unit and datum have passed, so a
  // false return leaves both as they were.
  if (v.size() < 8 || v[0] != 8 || v[2] != 7) return false;
  if (v[1] == 152) {
    p->ellipsoid = kGrs80;
    *tokyo = false;
  } else if (v[1] == 97) {
    p->ellipsoid = kBessel1841;
    *tokyo = true;
  } else {
    return false;
  }
  p->lon0_deg = v[3];
  p->lat0_deg = v[4];
  p->k0 = v[5];
  p->false_easting = v[6];
  p->false_northing = v[7];
  return true;
}

TmParams PlaneZoneTm(int zone) {
  TmParams tm;
  bool tokyo = false;
  ParseTmCoordSys(*PlaneZoneParams(zone, ZoneDatum::kJgd2011), &tm, &tokyo);
  return tm;
}

}  // namespace sima2mif
