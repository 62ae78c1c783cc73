/*
 * Turns a plane zone and datum into an EPSG code, MapInfo projection parameters or display names,
 * and turns codes and text back into zones and datums. It is all table lookup and arithmetic on
 * the header's constants, so there is no state and no required order of calls. Zones count from 1
 * but the tables from 0, which is why the lookups test the range before they subtract 1.
 */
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

constexpr const char* kRoman[kLastZone] = {"I",   "II",   "III", "IV",  "V",    "VI",  "VII",
                                           "VIII", "IX",  "X",   "XI",  "XII",  "XIII", "XIV",
                                           "XV",  "XVI", "XVII", "XVIII", "XIX"};

int FirstEpsg(ZoneDatum datum) {
  switch (datum) {
    case ZoneDatum::kJgd2011: return kFirstEpsgJgd2011;
    case ZoneDatum::kJgd2000: return kFirstEpsgJgd2000;
    case ZoneDatum::kTokyo: return kFirstEpsgTokyo;
  }
  return 0;
}

}  // namespace

int EpsgCode(const ZoneSystem& system) {
  // Zone 0, the local plane, fails this test and so gets 0, the value that means no code.
  if (system.zone < kFirstZone || system.zone > kLastZone) return 0;
  // Zone 9 on JGD2011 gives 6669 + 9 - 1 = 6677.
  return FirstEpsg(system.datum) + system.zone - 1;
}

std::string ZoneName(int zone) {
  if (zone < kFirstZone || zone > kLastZone) return std::string();
  return std::string("第") + kRoman[zone - 1] + "系";
}

const char* DatumName(ZoneDatum datum) {
  switch (datum) {
    case ZoneDatum::kJgd2011: return "JGD2011";
    case ZoneDatum::kJgd2000: return "JGD2000";
    case ZoneDatum::kTokyo: return "旧日本測地系 Tokyo";
  }
  return "";
}

std::optional<ZoneDatum> DatumNamedIn(std::string_view text) {
  const auto has = [text](std::string_view part) { return text.find(part) != std::string_view::npos; };
  const bool y2011 = has("JGD2011"), y2000 = has("JGD2000"), tokyo = has("Tokyo") || has("旧日本測地系");
  // The flags add up as integers: "JGD2011/JGD2000" gives 2 and a text without a datum gives 0,
  // and neither settles on one. Both spellings of Tokyo feed one flag, so the text DatumName gives
  // for it still counts once.
  if (y2011 + y2000 + tokyo != 1) return std::nullopt;
  return y2011 ? ZoneDatum::kJgd2011 : y2000 ? ZoneDatum::kJgd2000 : ZoneDatum::kTokyo;
}

std::optional<std::string> PlaneZoneParams(int zone, ZoneDatum datum) {
  if (zone < kFirstZone || zone > kLastZone) return std::nullopt;
  const char* mapinfo_datum = datum == ZoneDatum::kTokyo ? "97" : "152";
  // Zone 9 on JGD2000 gives "8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0".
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
    // The upper bound is exclusive: JGD2011 covers 6669 to 6687, and 6688 matches nothing. The
    // three ranges do not overlap, so their order does not matter.
    if (epsg >= r.first && epsg < r.first + kLastZone) {
      return ZoneOfEpsg{epsg - r.first + 1, r.datum};
    }
  }
  return std::nullopt;
}

}  // namespace sima2mif
