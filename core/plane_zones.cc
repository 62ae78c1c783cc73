#include "core/plane_zones.h"

namespace sima2mif {

namespace {

// Each zone's origin: longitude, latitude (degrees, as the list writes them).
constexpr const char* kOrigins[kLastZone] = {
    "129.5, 33",              // I
    "131, 33",                // II
    "132.166666666667, 36",   // III
    "133.5, 33",              // IV
    "134.333333333333, 36",   // V
    "136, 36",                // VI
    "137.166666666667, 36",   // VII
    "138.5, 36",              // VIII
    "139.833333333333, 36",   // IX
    "140.833333333333, 40",   // X
    "140.25, 44",             // XI
    "142.25, 44",             // XII
    "144.25, 44",             // XIII
    "142, 26",                // XIV
    "127.5, 26",              // XV
    "124, 26",                // XVI
    "131, 26",                // XVII
    "136, 20",                // XVIII
    "154, 26",                // XIX
};

}  // namespace

std::optional<std::string> PlaneZoneParams(int zone, ZoneDatum datum) {
  if (zone < kFirstZone || zone > kLastZone) return std::nullopt;
  const char* mapinfo_datum = datum == ZoneDatum::kTokyo ? "97" : "152";
  return std::string("8, ") + mapinfo_datum + ", 7, " + kOrigins[zone - 1] + ", 0.9999, 0, 0";
}

std::optional<ZoneOfEpsg> PlaneZoneOfEpsg(int epsg) {
  const struct {
    int first;
    ZoneDatum datum;
  } ranges[] = {{kFirstEpsgJgd2011, ZoneDatum::kJgd2011},
                {kFirstEpsgJgd2000, ZoneDatum::kJgd2000},
                {kFirstEpsgTokyo, ZoneDatum::kTokyo}};
  for (const auto& r : ranges) {
    if (epsg >= r.first && epsg < r.first + kLastZone) {
      return ZoneOfEpsg{epsg - r.first + 1, r.datum};
    }
  }
  return std::nullopt;
}

int PlaneZoneEpsg(int zone, ZoneDatum datum) {
  if (zone < kFirstZone || zone > kLastZone) return 0;
  const int first = datum == ZoneDatum::kTokyo     ? kFirstEpsgTokyo
                    : datum == ZoneDatum::kJgd2000 ? kFirstEpsgJgd2000
                                                   : kFirstEpsgJgd2011;
  return first + zone - 1;
}

namespace {

std::string WithoutBlanks(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != ' ' && c != '\t') out += c;
  }
  return out;
}

}  // namespace

int EpsgOfParams(std::string_view params, ZoneDatum jgd) {
  const std::string given = WithoutBlanks(params);
  if (given.empty()) return 0;
  for (int zone = kFirstZone; zone <= kLastZone; ++zone) {
    for (ZoneDatum datum : {ZoneDatum::kJgd2011, ZoneDatum::kTokyo}) {
      if (given == WithoutBlanks(*PlaneZoneParams(zone, datum))) {
        return PlaneZoneEpsg(zone, datum == ZoneDatum::kTokyo ? datum
                                   : jgd == ZoneDatum::kTokyo ? ZoneDatum::kJgd2011
                                                              : jgd);
      }
    }
  }
  return 0;
}

}  // namespace sima2mif
