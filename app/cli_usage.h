// The usage text of the command line (sima2mif --help), made from the
// option table.
#ifndef SIMA2MIF_APP_CLI_USAGE_H_
#define SIMA2MIF_APP_CLI_USAGE_H_

#include <ostream>

#include "app/cli_options.h"

namespace sima2mif {

// The usage text: how to call, one entry per option of OptionTable() in
// its order, what is read from where and the exit statuses.
void PrintUsageText(std::ostream& out);

// The option's entry in the usage text: "  -o, --output-dir DIR       " and
// its help, the help's further lines indented to the same column.
std::string OptionHelp(const OptionSpec& spec);

}  // namespace sima2mif

#endif  // SIMA2MIF_APP_CLI_USAGE_H_
