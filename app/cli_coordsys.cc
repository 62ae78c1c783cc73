#include "app/cli_coordsys.h"

#include <optional>

#include "core/coordsys_list.h"
#include "core/cp932.h"
#include "core/errors.h"
#include "core/plane_zones.h"
#include "run/map_coordsys.h"

namespace sima2mif {

namespace {

// A whole number of at most 9 digits, or -1.
long SmallNumber(const std::string& text) {
  // Nine digits at most, 999999999, fit a 32-bit long, so stol cannot overflow and the callers'
  // casts to int lose nothing. Signs and blanks are refused too: "+9" gives -1.
  if (text.empty() || text.size() > 9) return -1;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
  }
  return std::stol(text);
}

// The codes of one datum are taken as consecutive, one per zone: if kLastZone were 19, a first
// code of 100 would give "100–118".
std::string Range(int first) {
  return std::to_string(first) + "–" + std::to_string(first + kLastZone - 1);
}

// The zone and datum of --epsg.
ZoneOfEpsg EpsgZone(const CliOptions& o) {
  // An EPSG code fixes both zone and datum. CoordSysParams counts the three options as one way of
  // choosing, so their clash has to be caught here.
  if (o.zone || o.datum) throw UsageError{"--epsg と --zone/--datum は同時に指定できません", "epsg"};
  // A text that is no number arrives as -1, which is no code of a zone, and so ends in the same
  // error as an unknown code.
  std::optional<ZoneOfEpsg> z = PlaneZoneOfEpsg(static_cast<int>(SmallNumber(*o.epsg)));
  if (!z) {
    throw UsageError{"EPSG コード \"" + *o.epsg + "\" には対応していません。平面直角座標系の " +
                         Range(kFirstEpsgJgd2011) + " (JGD2011)、" + Range(kFirstEpsgJgd2000) +
                         " (JGD2000)、" + Range(kFirstEpsgTokyo) +
                         " (旧日本測地系 Tokyo) を指定してください",
                     "epsg"};
  }
  return *z;
}

// The datum of --datum (jgd2011 when not given), in any letter case.
ZoneDatum NamedDatum(const CliOptions& o) {
  if (!o.datum) return ZoneDatum::kJgd2011;
  const struct {
    const char* name;
    ZoneDatum datum;
  } names[] = {{"jgd2011", ZoneDatum::kJgd2011},
               {"jgd2000", ZoneDatum::kJgd2000},
               {"tokyo", ZoneDatum::kTokyo}};
  // Lowered in a copy, so that the error below can quote the value as it was typed. Only A to Z
  // change, whatever the locale.
  std::string lower = *o.datum;
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  for (const auto& n : names) {
    if (lower == n.name) return n.datum;
  }
  throw UsageError{"--datum には jgd2011、jgd2000、tokyo のどれかを指定します: \"" + *o.datum + "\"",
                   "datum"};
}

// The zone and datum of --zone and --datum.
ZoneOfEpsg NamedZone(const CliOptions& o) {
  const long zone = SmallNumber(*o.zone);
  if (zone < kFirstZone || zone > kLastZone) {
    throw UsageError{"--zone には平面直角座標系の系番号 " + std::to_string(kFirstZone) + "–" +
                         std::to_string(kLastZone) + " を指定します: \"" + *o.zone + "\"",
                     "zone"};
  }
  return ZoneOfEpsg{static_cast<int>(zone), NamedDatum(o)};
}

// The parameters of a plane rectangular zone chosen by --zone and --datum,
// or by --epsg.
std::string ZoneParams(const CliOptions& o) {
  const ZoneOfEpsg z = o.epsg ? EpsgZone(o) : NamedZone(o);
  // Dereferenced without a test: both branches above throw unless they have a zone within range.
  return *PlaneZoneParams(z.zone, z.datum);
}

// The parameters of list entry --coordsys-entry.
std::string EntryParams(const CliOptions& o, const std::string& list_path) {
  const std::string& text = *o.coordsys_entry;
  const size_t n = PositiveNumber(text);
  // Must come before the lookup: with n at 0, the unsigned n - 1 below would wrap round to a huge
  // index.
  if (n == 0) {
    throw UsageError{"--coordsys-entry には 1 以上の番号を指定します: \"" + text + "\"",
                     "coordsys-entry"};
  }
  std::vector<std::string> entries = LoadCoordSysList(list_path);
  if (n > entries.size()) {
    throw UsageError{"座標系リスト " + list_path + " にエントリ " + std::to_string(n) +
                         " はありません (" + std::to_string(entries.size()) + " 件)",
                     "coordsys-entry"};
  }
  return std::string(CoordSysParamsOf(entries[n - 1]));
}

// The projection parameters (CP932) that the options choose.
std::string CoordSysParams(const CliOptions& o, const std::string& list_path) {
  const int ways = (o.coordsys ? 1 : 0) + (o.coordsys_entry ? 1 : 0) +
                   (o.zone || o.datum || o.epsg ? 1 : 0);
  if (ways > 1) {
    throw UsageError{
        "座標系は --coordsys、--coordsys-entry、--zone (--datum)、--epsg のどれか一つで指定します",
        ""};
  }
  if (o.datum && !o.zone && !o.epsg) {
    NamedDatum(o);  // refuses a name it does not know
    return std::string();  // the datum of map XML, whose files name their zone
  }
  if (o.zone || o.datum || o.epsg) return ZoneParams(o);
  if (o.coordsys_entry) return EntryParams(o, list_path);
  std::string cp932;
  if (o.coordsys && !Utf8ToCp932(*o.coordsys, &cp932)) {
    throw UsageError{"座標系のパラメータ \"" + *o.coordsys +
                         "\" に Shift_JIS (CP932) で表せない文字があります",
                     "coordsys"};
  }
  return cp932;
}

// The coordinate system as the map's title shows it (UTF-8), as the
// window names it too: the list entry's display text, the zone
// ("平面直角座標系 第IX系 (JGD2011)"), the parameters of another projection,
// or empty for none. The choice has been checked by CoordSysParams, which
// gave `params`.
std::string ZoneText(const CliOptions& o, const std::string& params, const std::string& list_path) {
  if (o.coordsys) return ChoiceText(params, std::nullopt);
  if (o.coordsys_entry) {
    std::vector<std::string> entries = LoadCoordSysList(list_path);
    const std::string& entry = entries[std::stoul(*o.coordsys_entry) - 1];
    return Cp932ToUtf8Lossy(entry.substr(0, entry.find(',')));
  }
  if (o.epsg || o.zone) {
    const ZoneOfEpsg z = o.epsg ? EpsgZone(o) : NamedZone(o);
    return ZoneSystemText(ZoneSystem{z.zone, z.datum});
  }
  return std::string();
}

// The datum the options name: --datum, the datum of --epsg, or the one
// the chosen list entry's display text names (its `zone_text`).
std::optional<ZoneDatum> StatedDatum(const CliOptions& o, const std::string& zone_text) {
  if (o.epsg) return EpsgZone(o).datum;
  if (o.datum) return NamedDatum(o);
  if (o.coordsys_entry) return DatumNamedIn(zone_text);
  return std::nullopt;
}

}  // namespace

std::vector<std::string> LoadCoordSysList(const std::string& list_path) {
  std::vector<std::string> entries;
  int err = 0;
  if (!ReadCoordSysList(Env::Default(), list_path, &entries, &err)) {
    throw ConvError(list_path, 0, "座標系リストファイルを開けません: " + SystemReason(err));
  }
  return entries;
}

CoordSysChoice ChooseCoordSys(const CliOptions& o, const std::string& list_path) {
  CoordSysChoice choice;
  choice.params = CoordSysParams(o, list_path);
  choice.zone_text = ZoneText(o, choice.params, list_path);
  choice.datum = StatedDatum(o, choice.zone_text);
  return choice;
}

}  // namespace sima2mif
