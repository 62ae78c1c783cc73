#include "app/cli_usage.h"

#include <algorithm>
#include <string>

namespace sima2mif {

namespace {

// Where the help of every option begins.
constexpr size_t kHelpColumn = 29;

const char kHeader[] =
    "Usage: sima2mif [options] INPUT.sim [INPUT.sim ...]\n"
    "       sima2mif --each [-j N] -o DIR [options] INPUT.sim|FOLDER ...\n"
    "Converts SIMA survey files into three MapInfo MIF/MID table pairs:\n"
    "boundary points (筆界点), control points (図根点) and parcels (調査後).\n"
    "Several inputs are read in order and written once, as merged tables.\n"
#ifdef _WIN32
    "The window is sima2mif.exe: double-click it, or run sima2mif.exe [FILE].\n"
#else
    "Without arguments sima2mif opens its window.\n"
#endif
    "\n";

const char kFooter[] =
    "\n"
    "Every input is checked: the findings go to 点検結果.csv beside the tables,\n"
    "the warnings to stderr as FILE:LINE: 警告: message (with --check, all).\n"
    "Template files (.Ft1 .Ft2 .Zt1 .Zt2 .Fu1 .Fu2) and the list file are read\n"
    "from beside the executable, else from ../share/sima2mif/ relative to it.\n"
    "Exit status: 0 success, 1 an input or output failed (nothing written for\n"
    "it; with --each, any input), 2 usage error, 3 warnings found (--check).\n";

}  // namespace

std::string OptionHelp(const OptionSpec& spec) {
  std::string line = "  ";
  line += spec.letter != 0 ? std::string{'-', spec.letter, ',', ' '} : std::string(4, ' ');
  line += std::string("--") + spec.name;
  if (*spec.value != '\0') line += std::string(" ") + spec.value;
  line.resize(std::max(line.size() + 1, kHelpColumn), ' ');
  for (const char* c = spec.help_en; *c != '\0'; ++c) {
    line += *c;
    if (*c == '\n') line.append(kHelpColumn, ' ');
  }
  return line + "\n";
}

void PrintUsageText(std::ostream& out) {
  out << kHeader;
  for (const OptionSpec& spec : OptionTable()) out << OptionHelp(spec);
  out << kFooter;
}

}  // namespace sima2mif
