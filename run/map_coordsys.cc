/*
 * Settles the one coordinate system that a set of tables can have, from the zones the map
 * documents declare and the user's choice. ChooseTableCoordSys first makes sure the documents
 * agree among themselves, then weighs the user's parameters against them. IsZone compares by
 * number, so the same zone written differently is accepted, and ChoiceText turns parameters back
 * into a zone name for messages.
 */
#include "run/map_coordsys.h"

#include <cmath>

#include "core/cp932.h"
#include "core/errors.h"
#include "core/plane_zones.h"
#include "geometry/tm.h"

namespace sima2mif {

namespace {

// True when `params` are zone `zone`'s on JGD2011/JGD2000 (the numbers
// compared, not the text).
bool IsZone(const std::string& params, int zone) {
  // `zone` must be one PlaneZoneParams knows, as its result is dereferenced unchecked. Both calls
  // write `tokyo`, and the later one, for `params`, is the one tested. Origins may differ by 1e-9
  // degree, about 0.1 mm on the ground, but false offsets must be exactly 0. Parameters that do
  // not parse are no zone.
  TmParams want, got;
  bool tokyo = false;
  if (!ParseTmCoordSys(*PlaneZoneParams(zone, ZoneDatum::kJgd2011), &want, &tokyo) ||
      !ParseTmCoordSys(params, &got, &tokyo) || tokyo) {
    return false;
  }
  return std::fabs(want.lon0_deg - got.lon0_deg) < 1e-9 && std::fabs(want.lat0_deg - got.lat0_deg) < 1e-9 &&
         std::fabs(want.k0 - got.k0) < 1e-12 && got.false_easting == 0 && got.false_northing == 0;
}

// How the user's choice is named: the zone when it is one, else the
// parameters.
std::string ChoiceText(const std::string& params) {
  for (int zone = kFirstZone; zone <= kLastZone; ++zone) {
    for (const ZoneDatum datum : {ZoneDatum::kJgd2011, ZoneDatum::kTokyo}) {
      // A Tokyo zone is recognised only by its exact text, a JGD one also by its numbers.
      if (params == *PlaneZoneParams(zone, datum) || (datum != ZoneDatum::kTokyo && IsZone(params, zone))) {
        return "平面直角座標系 第" + std::to_string(zone) + "系 (" +
               (datum == ZoneDatum::kTokyo ? "旧日本測地系" : "JGD2011/JGD2000") + ")";
      }
    }
  }
  return "CoordSys Earth Projection " + Cp932ToUtf8Lossy(params);
}

std::string Described(const MapDocument& m) { return m.name + " は" + CrsText(m.zone); }

// Two local systems get a message of their own: their zones are equal, both 0, so calling them
// different systems would puzzle the user.
[[noreturn]] void Mixed(const MapDocument& a, const MapDocument& b) {
  if (a.zone == 0 && b.zone == 0) {
    throw ConvError("", 0,
                    a.name + " と " + b.name +
                        " はどちらも任意座標系の地図で、原点がそれぞれ違うため一組のテーブルにできません。"
                        "--each で地図ごとに変換してください");
  }
  throw ConvError("", 0,
                  "座標系の違う地図XMLは一組のテーブルにできません: " + Described(a) + "、" +
                      Described(b) + "です。--each で座標系ごとに変換してください");
}

}  // namespace

TableCoordSys ChooseTableCoordSys(const std::vector<MapDocument>& maps,
                                  const std::string& user_params, bool placed) {
  if (maps.empty()) return {user_params, std::string()};
  const MapDocument& first = maps.front();
  for (const MapDocument& m : maps) {
    // Zone 0 is shared by unrelated origins, so a second such document is refused although the
    // numbers agree; the address test lets the first one pass against itself. Zones 9, 9 pass; 9,
    // 0 and 0, 0 do not.
    if (m.zone != first.zone || (m.zone == 0 && &m != &first)) Mixed(first, m);
  }
  const std::string chosen = ChoiceText(user_params);
  if (first.zone == 0) {
    // Must come before the refusal below: once placed by control points, the data really lies in
    // the user's system.
    if (placed) return {user_params, chosen + " (基準点による)"};
    if (!user_params.empty()) {
      throw ConvError(first.name, 0,
                      "任意座標系の地図ですが、座標系「" + chosen +
                          "」が指定されています。座標系を指定せずに変換してください");
    }
    return {std::string(), CrsText(0) + " (地図XMLによる)"};
  }
  // These parameters are returned even when the user gave equivalent ones, so the tables carry one
  // spelling for a zone.
  const std::string params = *PlaneZoneParams(first.zone, ZoneDatum::kJgd2011);
  if (!user_params.empty() && !IsZone(user_params, first.zone)) {
    throw ConvError(first.name, 0,
                    "地図XMLの座標系は" + CrsText(first.zone) + "ですが、指定された座標系「" + chosen +
                        "」と違います");
  }
  return {params, CrsText(first.zone) + " (地図XMLによる)  CoordSys Earth Projection " + params};
}

}  // namespace sima2mif
