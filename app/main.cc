#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    sima2mif::PrintUsage(std::cerr);
    return 2;
  }
  return sima2mif::RunCli(args, std::cout, std::cerr);
}
