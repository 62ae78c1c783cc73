// check_bench: one conversion as the command line runs it (the six tables
// and the check report, no map), with or without the check pass, so that
// the two can be timed as whole processes built alike.
//
//   check_bench [--no-check | --exact] FILE.sim OUTDIR
//
// Writes the tables (and, without --no-check, 点検結果.csv) into OUTDIR,
// which must exist; prints the counts and the number of findings on
// standard output. --exact runs the check pass without its shortcuts
// (CheckShortcuts), which must give the same report. Exit status 0, or 1
// when the conversion failed.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "mif/mif_writer.h"
#include "run/conversion.h"

int main(int argc, char** argv) {
  using namespace sima2mif;
  int arg = 1;
  ConversionOptions options;
  if (arg < argc && std::strcmp(argv[arg], "--no-check") == 0) {
    options.check = false;
    ++arg;
  } else if (arg < argc && std::strcmp(argv[arg], "--exact") == 0) {
    options.check_shortcuts = CheckShortcuts::None();
    ++arg;
  }
  if (argc - arg != 2) {
    std::fprintf(stderr, "usage: check_bench [--no-check | --exact] FILE.sim OUTDIR\n");
    return 2;
  }
  std::string out = argv[arg + 1];
  if (out.empty() || out.back() != '/') out += '/';
  NullUi ui;
  SurveyStores stores;
  ConversionContext ctx{stores, ui, Env::Default(), argv[0], std::string()};
  try {
    const ConversionSummary s =
        ConvertFiles(ctx, {argv[arg]}, out, kDefaultParcelTable, kDefaultBoundaryTable,
                     kDefaultControlTable, options);
    std::printf("points %d+%d parcels %d findings %zu\n", s.ftens, s.ztens, s.fudes,
                s.findings.size());
  } catch (const ConvError& e) {
    std::fprintf(stderr, "check_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
