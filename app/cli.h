// The command-line mode of sima2mif: converts SIMA files without a window.
#ifndef SIMA2MIF_APP_CLI_H_
#define SIMA2MIF_APP_CLI_H_

#include <ostream>
#include <string>
#include <vector>

namespace sima2mif {

// What the command line takes from its surroundings.
struct CliEnv {
  // The executable's path; the list file is CompanionPath(exe_path, ".PRJ")
  // and the template files lie beside it too.
  std::string exe_path;
  // Whether to show reading progress (stderr is a terminal).
  bool progress = false;
};

// Runs the command line with `args` (UTF-8, without the program name).
// Help, version and the coordinate-system list go to `out`; the summary,
// progress and every error to `err`. Returns the exit status: 0 success,
// 1 an input or output failed (nothing written), 2 a usage error.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const CliEnv& env);

// The same with this process's executable path, progress when stderr is a
// terminal.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage text.
void PrintUsage(std::ostream& out);

}  // namespace sima2mif

#endif  // SIMA2MIF_APP_CLI_H_
