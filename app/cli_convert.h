// One conversion on the command line: the inputs read, merged and written
// once (the tables, the report, the map), or only the map (--map-only), or
// only checked (--check).
#ifndef SIMA2MIF_APP_CLI_CONVERT_H_
#define SIMA2MIF_APP_CLI_CONVERT_H_

#include <ostream>

#include "app/cli.h"
#include "app/cli_coordsys.h"
#include "app/cli_options.h"
#include "run/conversion.h"

namespace sima2mif {

// Converts o.inputs as the options say, in the coordinate system `cs`,
// placed by control points as `placing` says (ChooseControl);
// progress (when env.progress and not quiet), the findings, the summary
// and any failure go to `err`. A missing output folder (of the tables, or
// of the map with --map-only) is made with its missing parents before any
// input is read, and removed again when the run fails; --check makes none.
// Returns the exit status: 0 success, 1 an input or output failed (nothing
// written, no folder left that the run made), 3 warnings found with
// --check.
int ConvertOnce(const CliOptions& o, const CoordSysChoice& cs, const ConversionOptions& placing,
                const CliEnv& env, std::ostream& err);

}  // namespace sima2mif

#endif  // SIMA2MIF_APP_CLI_CONVERT_H_
