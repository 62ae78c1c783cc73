// The command line's options: one table that both the parser and the help
// texts read, and the values a command line sets.
//
// Adding an option: a member of CliOptions for its value, one row of the
// table in cli_options.cc with its help in English and in Japanese, and the
// code that uses the value.
#ifndef SIMA2MIF_APP_CLI_OPTIONS_H_
#define SIMA2MIF_APP_CLI_OPTIONS_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mif/mif_writer.h"  // the default table names

namespace sima2mif {

// The program's name, which begins every line it writes to stderr.
inline constexpr const char* kProgram = "sima2mif";

// A line's text for the terminal: control characters (a line end, an
// escape sequence of a file's name) as \xNN, so that a name can neither
// start a line of its own nor change the terminal.
std::string Shown(std::string_view text);

// What the arguments ask for, as given (UTF-8); checked later.
struct CliOptions {
  std::string output_dir = ".";
  std::optional<std::string> coordsys;
  std::optional<std::string> coordsys_entry;  // the number, as given
  std::optional<std::string> zone;
  std::optional<std::string> datum;
  std::optional<std::string> epsg;
  bool list_coordsys = false;
  std::optional<std::string> control;       // the control-point file
  std::optional<std::string> fit;           // "helmert" or "affine", as given
  std::optional<std::string> max_residual;  // metres, as given
  std::string fude_table = kDefaultParcelTable;
  std::string ften_table = kDefaultBoundaryTable;
  std::string zten_table = kDefaultControlTable;
  std::string sheet_table = kDefaultSheetTable;
  std::optional<std::string> format;  // the output formats, as given
  bool include_outside = false;
  bool no_map = false;
  bool svg = false;  // the SVG map beside the HTML one
  std::optional<std::string> map_only;  // the map's path
  bool check = false;
  bool area = false;
  bool elevation = false;
  bool each = false;
  std::optional<std::string> jobs;  // the number, as given
  bool quiet = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> inputs;
};

// Where an option puts what it is given: a flag sets a bool; an option
// with a value fills a string (the last one given wins). std::monostate:
// the option is handled before the command line runs (--window, in
// main.cc) and is listed in the help only.
using OptionTarget = std::variant<std::monostate, bool CliOptions::*, std::string CliOptions::*,
                                  std::optional<std::string> CliOptions::*>;

// One option of the table.
struct OptionSpec {
  const char* name;    // the long name, without "--"
  char letter;         // the short name, or 0
  const char* value;   // the value's placeholder in the help ("DIR"), or "" for a flag
  OptionTarget target;
  const char* help_en;  // lines separated by '\n'
  const char* help_ja;  // the same in Japanese
};

// Every option, in the order the help lists them.
std::span<const OptionSpec> OptionTable();

// The row of the long name `name` (without "--"), or of the one letter
// `name`; null when there is none.
const OptionSpec* FindOption(std::string_view name);

// A mistake in the arguments: exit status 2. `option` is the long name of
// the option concerned, empty when none is.
struct UsageError {
  std::string message;  // Japanese, UTF-8
  std::string option;
};

// Reads `args` (without the program name): long options as "--name VALUE"
// or "--name=VALUE", short ones bundled ("-qo DIR", "-oDIR"), "--" ending
// the options; everything else is an input. Throws UsageError for an
// unknown option, a missing value, or a value given to a flag.
CliOptions ParseArguments(const std::vector<std::string>& args);

// An option's value as a positive decimal number of at most nine digits;
// 0 for anything else.
size_t PositiveNumber(const std::string& text);

}  // namespace sima2mif

#endif  // SIMA2MIF_APP_CLI_OPTIONS_H_
