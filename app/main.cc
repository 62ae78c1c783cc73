#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "ogr/gdal_setup.h"
#include "platform/env.h"
#ifdef SIMA2MIF_WITH_UI
#include "ui/window_main.h"
#endif

// Without arguments, or with --window [FILE], the window opens; with other
// arguments the command line runs, without creating any window (no display
// needed).
int main(int argc, char** argv) {
  sima2mif::FitAllocatorToAddressLimit();
  sima2mif::SetUpProjData(sima2mif::Env::Default(), sima2mif::Env::Default()->ExecutablePath());
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string input_file;
  bool window = args.empty();
  if (!args.empty() && (args[0] == "--window" || args[0].rfind("--window=", 0) == 0)) {
    window = true;
    input_file = args[0] == "--window" ? std::string() : args[0].substr(9);
    if (args[0] == "--window" && args.size() == 2) input_file = args[1];
    if (args.size() > 2 || (args.size() == 2 && args[0] != "--window")) {
      return sima2mif::ReportUsageError(std::cerr,
                                        "--window に続けて指定できる入力ファイルは一つです",
                                        "window", sima2mif::UserLanguage());
    }
  }
  if (window) {
#ifdef SIMA2MIF_WITH_UI
    // The window's own arguments are not Qt's: Qt sees only the program name.
    int qt_argc = 1;
    return sima2mif::RunWindow(sima2mif::Env::Default(), qt_argc, argv, input_file);
#else
    std::cerr << "sima2mif: このプログラムはウィンドウなしでビルドされています\n";
    sima2mif::PrintUsage(std::cerr);
    return 2;
#endif
  }
  return sima2mif::RunCli(args, std::cout, std::cerr);
}
