// A batch on the command line (--each): the plan's inputs converted each
// on its own, and the report of how each ended.
#ifndef SIMA2MIF_APP_CLI_EACH_H_
#define SIMA2MIF_APP_CLI_EACH_H_

#include <ostream>
#include <vector>

#include "app/batch.h"
#include "app/cli.h"
#include "app/cli_coordsys.h"
#include "app/cli_options.h"

namespace sima2mif {

// Runs the planned `items` with the options' settings (each placed by the
// control points of `placing`, ChooseControl), -j of them at a
// time (default DefaultJobs()), and reports to `err`: a progress line
// counting the finished inputs (when env.progress and not quiet), then one
// line per input in the order given (failures even when quiet), after what
// the input's conversion noticed, an ok-line with its check's counts
// ("(点検: 警告 N 件、情報 M 件)"), and a total with the counts of the
// sets converted. Returns the exit status: 0 when every input converted,
// else 1.
int ConvertEach(const CliOptions& o, const CoordSysChoice& cs, const ConversionOptions& placing,
                const std::vector<BatchItem>& items, const CliEnv& env, std::ostream& err);

}  // namespace sima2mif

#endif  // SIMA2MIF_APP_CLI_EACH_H_
