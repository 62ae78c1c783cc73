// The coordinate system of a conversion's tables when its inputs include
// map XML, whose files name their own: one set of tables, one system.
#ifndef SIMA2MIF_RUN_MAP_COORDSYS_H_
#define SIMA2MIF_RUN_MAP_COORDSYS_H_

#include <string>
#include <vector>

#include "run/input_files.h"

namespace sima2mif {

struct TableCoordSys {
  std::string params;     // CP932 projection parameters; empty: no projection (NonEarth)
  std::string zone_text;  // UTF-8, for the map's title
};

// The system of tables made from `maps` (the map XML documents read) and
// what the user chose (`user_params`, CP932, empty for none).
// - No documents: the user's choice.
// - Documents of one zone (公共座標N系): zone N on JGD2011/JGD2000; a
//   user's choice other than that zone on that datum is refused, naming
//   both.
// - One document of 任意座標系: no projection; a user's choice is refused,
//   unless the document is `placed` by a fit to control points: then the
//   user's choice (the zone it was placed in).
// - Documents of different zones, several of 任意座標系 (each has an
//   origin of its own), or both kinds: refused, naming two of them and
//   their systems, and suggesting --each.
// Refusals throw ConvError.
TableCoordSys ChooseTableCoordSys(const std::vector<MapDocument>& maps,
                                  const std::string& user_params, bool placed = false);

}  // namespace sima2mif

#endif  // SIMA2MIF_RUN_MAP_COORDSYS_H_
