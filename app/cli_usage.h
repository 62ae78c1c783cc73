// The usage texts of the command line (sima2mif --help) in English and in
// Japanese, made from the option table, and the choice between them.
#ifndef SIMA2MIF_APP_CLI_USAGE_H_
#define SIMA2MIF_APP_CLI_USAGE_H_

#include <ostream>
#include <string>

#include "app/cli.h"
#include "app/cli_options.h"

namespace sima2mif {

// The usage text in `language`: how to call, one entry per option of
// OptionTable() in its order, what is read from where and the exit
// statuses.
void PrintUsageText(std::ostream& out, Language language);

// The option's entry in the usage text: "  -o, --output-dir DIR       " and
// its help in `language`, the help's further lines indented to the same
// column.
std::string OptionHelp(const OptionSpec& spec, Language language);

// The line after a usage error that points to --help.
const char* MoreHelpLine(Language language);

}  // namespace sima2mif

#endif  // SIMA2MIF_APP_CLI_USAGE_H_
