#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"
#ifdef SIMA2MIF_WITH_UI
#include "ui/window_main.h"
#endif

// Without arguments the window opens; with arguments the command line runs,
// without creating any window (no display needed).
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
#ifdef SIMA2MIF_WITH_UI
    return sima2mif::RunWindow(argc, argv);
#else
    sima2mif::PrintUsage(std::cerr);
    return 2;
#endif
  }
  return sima2mif::RunCli(args, std::cout, std::cerr);
}
