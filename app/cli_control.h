// The options that place the inputs by control points: --control,
// --fit and --max-residual.
#ifndef SIMA2MIF_APP_CLI_CONTROL_H_
#define SIMA2MIF_APP_CLI_CONTROL_H_

#include "app/cli_coordsys.h"
#include "app/cli_options.h"
#include "run/conversion.h"

namespace sima2mif {

// Sets options->control_path, fit and max_residual from the command line.
// Throws UsageError for --fit or --max-residual without --control, an
// empty file name, a kind other than helmert or affine, a limit that is
// not a positive number of metres, and --control without a coordinate
// system chosen (`cs`) for the tables.
void ChooseControl(const CliOptions& o, const CoordSysChoice& cs, ConversionOptions* options);

}  // namespace sima2mif

#endif  // SIMA2MIF_APP_CLI_CONTROL_H_
