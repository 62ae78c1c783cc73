// The coordinate system of a conversion's tables when its inputs include
// map XML, whose files name their own: one set of tables, one system.
#ifndef SIMA2MIF_RUN_MAP_COORDSYS_H_
#define SIMA2MIF_RUN_MAP_COORDSYS_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/plane_zones.h"
#include "core/stores.h"
#include "platform/env.h"
#include "run/input_files.h"

namespace sima2mif {

// Inputs whose documents are of several coordinate systems, for one set
// of tables. The message names two of them and their systems; how to
// convert them instead is the caller's to say (each system into a folder
// of its own): `two_local` when both are maps of 任意座標系, each with an
// origin of its own, so that each map needs its own set.
class MixedCoordSys : public ConvError {
 public:
  MixedCoordSys(std::string message, bool two_local)
      : ConvError("", 0, std::move(message)), two_local_(two_local) {}
  bool two_local() const { return two_local_; }

 private:
  bool two_local_;
};

struct TableCoordSys {
  std::string params;     // CP932 projection parameters; empty: no projection (NonEarth)
  std::string zone_text;  // UTF-8, for the map's title
  // The zone and datum as the tables' readers name them (EpsgCode); zone 0
  // when the tables are in no plane rectangular zone.
  ZoneSystem system = {};
};

// The datum of map XML documents of 公共座標 when the user states none:
// the files do not say whether they are JGD2000 or JGD2011 (the registry
// allows both), and the tables have always carried MapInfo's JGD2000
// datum (152), which GDAL reads as JGD2000.
constexpr ZoneDatum kMapXmlDefaultDatum = ZoneDatum::kJgd2000;

// The system of tables made from `maps` (the map XML documents read) and
// what the user chose (`user_params`, CP932, empty for none; `stated`, the
// datum the user named, if any).
// - No documents: the user's choice (ZoneSystemOfParams).
// - Documents of one zone (公共座標N系): zone N, datum 152 in the header
//   (MapInfo has no number of its own for JGD2011: both JGD datums are
//   152), on the datum `stated`, else kMapXmlDefaultDatum. A choice other
//   than that zone, or on the Tokyo datum, is refused, naming both.
// - One document of 任意座標系: no projection; a user's choice is refused,
//   unless the document is `placed` by a fit to control points: then the
//   user's choice (the zone it was placed in).
// - Documents of different zones, several of 任意座標系 (each has an
//   origin of its own), or both kinds: refused (MixedCoordSys), naming two
//   of them and their systems.
// Refusals throw ConvError.
TableCoordSys ChooseTableCoordSys(const std::vector<MapDocument>& maps,
                                  const std::string& user_params, bool placed = false,
                                  std::optional<ZoneDatum> stated = std::nullopt);

// The zone system of projection parameters (CP932): a plane rectangular
// zone when `params` are one of the 19 zones (the numbers compared: type 8,
// metres, the zone's origin, scale 0.9999, no false easting or northing)
// on datum 152, on the datum `stated` (JGD2011 when none, or when Tokyo is
// stated for 152), or on 97, Tokyo; zone 0 for no parameters and any other
// projection.
ZoneSystem ZoneSystemOfParams(const std::string& params, std::optional<ZoneDatum> stated);

// How messages name a zone system: "平面直角座標系 第IX系 (JGD2011)"; for
// zone 0 "座標系なし".
std::string ZoneSystemText(const ZoneSystem& system);

// How messages and the map's title name projection parameters (CP932) the
// user chose, on the datum `stated`: the zone when they are one
// (ZoneSystemText), else "CoordSys Earth Projection " and the parameters;
// empty for none.
std::string ChoiceText(const std::string& params, std::optional<ZoneDatum> stated);

// The system of the records one run reads, for the stores
// (HeldCoordSys): `tables` as ChooseTableCoordSys chose it from `maps`
// (for inputs without map XML: the user's parameters and the map's title
// for them); `source` names the run's first input.
// - No documents: the user's projection, or kNone without one.
// - Documents of a zone, or of 任意座標系 placed by control points: that
//   projection.
// - One document of 任意座標系: its own frame (kLocal).
HeldCoordSys RunCoordSys(const std::vector<MapDocument>& maps, const TableCoordSys& tables,
                         bool placed, const std::string& source);

// True when two projections (CP932 parameters) are the same system: the
// same numbers field by field, however they are spaced or written.
bool SameProjection(const std::string& a, const std::string& b);

// The system of the stores once the records of `run` join those `held`
// (kNone takes the other's). Throws ConvError naming both inputs and
// systems when they differ: other projections, a local frame and a
// projection, two local frames.
HeldCoordSys JoinCoordSys(const HeldCoordSys& held, const HeldCoordSys& run);

// The system the records of the input at `path` would have, from the
// beginnings of its map XML documents (ListMapDocuments) and the user's
// choice (`user_params` CP932, `user_title` for the map), without reading
// the rest: what a window asks before it converts. Throws MixedCoordSys
// and ConvError as ChooseTableCoordSys refuses; an input that cannot be
// read tells nothing (kNone): its conversion reports it.
HeldCoordSys InputCoordSys(Env* env, const std::string& path, const std::string& user_params,
                           const std::string& user_title, bool placed);

}  // namespace sima2mif

#endif  // SIMA2MIF_RUN_MAP_COORDSYS_H_
