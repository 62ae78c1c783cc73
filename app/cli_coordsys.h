// The coordinate system a command line chooses: by parameters (-c), by an
// entry of the list file (--coordsys-entry), by a plane rectangular zone
// (--zone, --datum) or by an EPSG code (--epsg); at most one way. --datum
// alone names the datum of map XML, which names its own zone.
#ifndef SIMA2MIF_APP_CLI_COORDSYS_H_
#define SIMA2MIF_APP_CLI_COORDSYS_H_

#include <optional>
#include <string>
#include <vector>

#include "app/cli_options.h"
#include "core/plane_zones.h"

namespace sima2mif {

struct CoordSysChoice {
  std::string params;     // after "CoordSys Earth Projection ", CP932; empty: none
  std::string zone_text;  // the map's title (UTF-8), empty for none
  // The datum named: by --datum (also alone, for map XML, whose files
  // name their zone), by --epsg, or by the list entry's display text.
  std::optional<ZoneDatum> datum;
};

// The choice the options make, the list file at `list_path` read when an
// entry is chosen. Throws UsageError for a choice that is not one (two ways
// at once, a zone or code out of range, an entry the list does not have,
// text that CP932 cannot hold) and ConvError when the list cannot be read.
CoordSysChoice ChooseCoordSys(const CliOptions& o, const std::string& list_path);

// The list file's entries (CP932 lines); ConvError naming the file when it
// cannot be read.
std::vector<std::string> LoadCoordSysList(const std::string& list_path);

}  // namespace sima2mif

#endif  // SIMA2MIF_APP_CLI_COORDSYS_H_
