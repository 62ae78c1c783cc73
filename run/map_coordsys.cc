/*
 * Settles which coordinate system a conversion's tables get, and whether one run's records may
 * join those already held. The map documents are checked against each other first, then against
 * the user's choice; the outcome becomes a HeldCoordSys, which JoinCoordSys compares with the one
 * held so far. InputCoordSys takes the same path for an input that is only being looked at. Zone 0
 * means no plane rectangular zone throughout, and combinations that cannot share tables end in a
 * ConvError.
 */
#include "run/map_coordsys.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/cp932.h"
#include "core/errors.h"
#include "core/numbers.h"
#include "core/plane_zones.h"
#include "geometry/tm.h"

namespace sima2mif {

namespace {

// The zone whose parameters `params` are (the numbers compared, not the
// text), and whether they are on the Tokyo datum; 0 for none.
int ZoneOfParams(const std::string& params, bool* tokyo) {
  TmParams got;
  if (!ParseTmCoordSys(params, &got, tokyo)) return 0;
  for (int zone = kFirstZone; zone <= kLastZone; ++zone) {
    const TmParams want = PlaneZoneTm(zone);
    // The origin may differ by less than 1e-9 degree, about 0.1 mm on the ground, so parameters
    // written with rounded decimals still match their zone. The false offsets must be exactly
    // zero: a zone's origin and scale with a shifted easting are another system and give 0.
    if (std::fabs(want.lon0_deg - got.lon0_deg) < 1e-9 && std::fabs(want.lat0_deg - got.lat0_deg) < 1e-9 &&
        std::fabs(want.k0 - got.k0) < 1e-12 && got.false_easting == 0 && got.false_northing == 0) {
      return zone;
    }
  }
  return 0;
}

// How a document's system is named: "公共座標9系 (平面直角座標系 第IX系)",
// "任意座標系".
std::string MapSystemText(int zone) {
  return zone == 0 ? CrsText(0) : CrsText(zone) + " (平面直角座標系 " + ZoneName(zone) + ")";
}

std::string Described(const MapDocument& m) { return m.name + " は" + MapSystemText(m.zone); }

// Why maps of 任意座標系 `a` and `b` (their names) make no set.
std::string TwoOriginsText(const std::string& a, const std::string& b) {
  return a + " と " + b + " はどちらも任意座標系の地図で、原点がそれぞれ違うため一組のテーブルにできません";
}

[[noreturn]] void Mixed(const MapDocument& a, const MapDocument& b) {
  if (a.zone == 0 && b.zone == 0) {
    throw MixedCoordSys(TwoOriginsText(a.name, b.name), true);
  }
  throw MixedCoordSys("座標系の違う地図XMLは一組のテーブルにできません: " + Described(a) + "、" +
                          Described(b) + "です",
                      false);
}

}  // namespace

std::string ChoiceText(const std::string& params, std::optional<ZoneDatum> stated) {
  if (params.empty()) return std::string();
  const ZoneSystem system = ZoneSystemOfParams(params, stated);
  if (system.zone != 0) return ZoneSystemText(system);
  return "CoordSys Earth Projection " + Cp932ToUtf8Lossy(params);
}

ZoneSystem ZoneSystemOfParams(const std::string& params, std::optional<ZoneDatum> stated) {
  bool tokyo = false;
  const int zone = ZoneOfParams(params, &tokyo);
  if (zone == 0) return ZoneSystem{};
  if (tokyo) return ZoneSystem{zone, ZoneDatum::kTokyo};
  // A stated Tokyo datum is dropped here because the parameters themselves are not on Tokyo. With
  // nothing usable stated the result is JGD2011, unlike for map documents, which fall back to
  // kMapXmlDefaultDatum.
  const bool jgd = stated && *stated != ZoneDatum::kTokyo;
  return ZoneSystem{zone, jgd ? *stated : ZoneDatum::kJgd2011};
}

std::string ZoneSystemText(const ZoneSystem& system) {
  if (system.zone == 0) return "座標系なし";
  return "平面直角座標系 " + ZoneName(system.zone) + " (" + DatumName(system.datum) + ")";
}

TableCoordSys ChooseTableCoordSys(const std::vector<MapDocument>& maps,
                                  const std::string& user_params, bool placed,
                                  std::optional<ZoneDatum> stated) {
  if (maps.empty()) return {user_params, std::string(), ZoneSystemOfParams(user_params, stated)};
  const MapDocument& first = maps.front();
  for (const MapDocument& m : maps) {
    // Comparing with the first document is enough, since all must equal it. Two zone 0 documents
    // have equal numbers but still clash, and the address test keeps the first from clashing with
    // itself: zones 9, 9, 0 stop at the third, zones 0, 0 at the second, and a lone 0 passes.
    if (m.zone != first.zone || (m.zone == 0 && &m != &first)) Mixed(first, m);
  }
  const std::string chosen = ChoiceText(user_params, stated);
  if (first.zone == 0) {
    // Tested before the user's parameters are refused, because a placed map takes its system from
    // them.
    if (placed) {
      return {user_params, chosen + " (基準点による)", ZoneSystemOfParams(user_params, stated)};
    }
    if (!user_params.empty()) {
      throw ConvError(first.name, 0,
                      "任意座標系の地図ですが、座標系「" + chosen +
                          "」が指定されています。座標系を指定せずに変換してください");
    }
    return {std::string(), CrsText(0) + " (地図XMLによる)", ZoneSystem{}};
  }
  bool tokyo = false;
  const int user_zone = ZoneOfParams(user_params, &tokyo);
  // Tokyo is refused both as the datum of the parameters, even when their zone is right, and as
  // the stated datum, even with no parameters. Past this point the datum is therefore not Tokyo.
  if ((!user_params.empty() && (user_zone != first.zone || tokyo)) || stated == ZoneDatum::kTokyo) {
    const std::string what = user_params.empty() ? "測地系「旧日本測地系 Tokyo」" : "座標系「" + chosen + "」";
    throw ConvError(first.name, 0,
                    "地図XMLの座標系は" + CrsText(first.zone) + " (平面直角座標系 " + ZoneName(first.zone) +
                        "、JGD2000 か JGD2011) ですが、指定された" + what + "と違います");
  }
  const ZoneSystem system{first.zone, stated ? *stated : kMapXmlDefaultDatum};
  const std::string params = *PlaneZoneParams(first.zone, system.datum);
  return {params,
          "平面直角座標系 " + ZoneName(first.zone) + " (" + DatumName(system.datum) + "、地図XMLの" +
              CrsText(first.zone) + "による)",
          system};
}

HeldCoordSys RunCoordSys(const std::vector<MapDocument>& maps, const TableCoordSys& tables,
                         bool placed, const std::string& source) {
  HeldCoordSys held;
  held.source = source;
  held.title = tables.zone_text;
  // This comes before the test for empty parameters, because an unplaced local map has none either
  // and would otherwise be returned as kNone. The map's name becomes the frame, which is what
  // JoinCoordSys compares.
  if (!maps.empty() && maps.front().zone == 0 && !placed) {
    held.kind = HeldCoordSys::Kind::kLocal;
    held.frame = maps.front().name;
    held.source = maps.front().name;
    held.name = CrsText(0);
    return held;
  }
  if (tables.params.empty()) return held;  // kNone
  held.kind = HeldCoordSys::Kind::kProjection;
  held.params = tables.params;
  if (!maps.empty() && !placed) {
    held.source = maps.front().name;
    held.name = MapSystemText(maps.front().zone);
  } else {
    held.name = ChoiceText(tables.params, std::nullopt);
  }
  return held;
}

namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The fields of a parameter list: between commas, without blanks.
std::vector<std::string_view> Fields(std::string_view params) {
  // The rest is pushed before the end is tested, so a trailing comma counts: "8, 152," gives "8",
  // "152" and an empty field. The views point into the caller's string.
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t comma = params.find(',');
    fields.push_back(Trimmed(params.substr(0, comma)));
    if (comma == std::string_view::npos) return fields;
    params.remove_prefix(comma + 1);
  }
}

// The field as a number (whatever the locale); false when it is none.
bool FieldNumber(std::string_view field, double* value) {
  return !field.empty() && StrToReal(field, value);
}

}  // namespace

bool SameProjection(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const std::vector<std::string_view> fa = Fields(a), fb = Fields(b);
  if (fa.size() != fb.size()) return false;
  for (size_t i = 0; i < fa.size(); ++i) {
    double x = 0, y = 0;
    if (FieldNumber(fa[i], &x) && FieldNumber(fb[i], &y)) {
      // The tolerance is relative above 1 and absolute below: 139.8333333333 and 139.83333333
      // differ by 3.3e-9, within about 1.4e-7, while scales near 0.9999 must agree to 1e-9.
      if (std::fabs(x - y) > 1e-9 * std::max(1.0, std::fabs(x))) return false;
    } else if (fa[i] != fb[i]) {
      return false;
    }
  }
  return true;
}

HeldCoordSys JoinCoordSys(const HeldCoordSys& held, const HeldCoordSys& run) {
  using Kind = HeldCoordSys::Kind;
  if (run.kind == Kind::kNone) return held;
  if (held.kind == Kind::kNone) return run;
  if (held.kind == Kind::kLocal && run.kind == Kind::kLocal) {
    if (held.frame == run.frame) return held;
    throw ConvError("", 0, TwoOriginsText(held.source, run.source));
  }
  if (held.kind == Kind::kProjection && run.kind == Kind::kProjection &&
      SameProjection(held.params, run.params)) {
    return held;
  }
  throw ConvError("", 0,
                  "座標系の違う記録は一組のテーブルにできません: " + held.source + " は" + held.name +
                      "、" + run.source + " は" + run.name + "です");
}

HeldCoordSys InputCoordSys(Env* env, const std::string& path, const std::string& user_params,
                           const std::string& user_title, bool placed) {
  std::vector<MapDocument> maps;
  // Only the listing is guarded. MixedCoordSys is a ConvError too, so a wider try would turn the
  // refusals of ChooseTableCoordSys into kNone.
  try {
    maps = ListMapDocuments(env, path);
  } catch (const ConvError&) {
    return HeldCoordSys();
  }
  TableCoordSys tables{user_params, user_title};
  if (!maps.empty()) tables = ChooseTableCoordSys(maps, user_params, placed);
  return RunCoordSys(maps, tables, placed, path);
}

}  // namespace sima2mif
