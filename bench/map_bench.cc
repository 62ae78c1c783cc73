// map_bench: what writing the map costs against reading and writing the
// tables, in one process, so that other jobs on the machine disturb both
// alike.
//
//   map_bench FILE.sim [RUNS]
//
// Reads FILE.sim into the stores once (timed), then RUNS times (default 5)
// writes the six tables into a temporary folder and builds the map in
// memory, each timed on the process's CPU clock; prints the medians and the
// map's size.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "mif/mif_templates.h"
#include "map/svg_map.h"
#include "mif/mif_writer.h"
#include "sima/sima_reader.h"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: map_bench FILE.sim [RUNS]\n");
    return 2;
  }
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  if (runs < 1) runs = 1;
  using namespace sima2mif;
  NullUi ui;
  SurveyStores stores;
  double t0 = CpuSeconds();
  int err = 0;
  if (!ReadSima(Env::Default(), argv[1], stores, ui, &err)) {
    std::fprintf(stderr, "map_bench: cannot read %s\n", argv[1]);
    return 1;
  }
  double read_s = CpuSeconds() - t0;
  std::string dir = (std::filesystem::temp_directory_path() / "map_bench_XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  dir += "/";
  const MifTemplates templates = LoadMifTemplates(Env::Default(), dir + "none");
  std::vector<double> tables, map;
  size_t bytes = 0;
  MapReport report;
  for (int i = 0; i < runs; ++i) {
    double a = CpuSeconds();
    WriteMif(Env::Default(), stores, dir + "x.mif", "fude", "ften", "zten", templates,
             [] { return std::string(); });
    double b = CpuSeconds();
    MapSource source;
    source.stores = &stores;
    source.input_files = {argv[1]};
    std::string svg;
    report = WriteSvgMap(source, MapOptions(), &svg);
    double c = CpuSeconds();
    tables.push_back(b - a);
    map.push_back(c - b);
    bytes = svg.size();
  }
  std::filesystem::remove_all(dir);
  double conversion = read_s + Median(tables);
  std::printf("read %.3f s, tables %.3f s, map %.3f s (%.1f %% of read + tables), map %.1f MB%s%s\n",
              read_s, Median(tables), Median(map), 100.0 * Median(map) / conversion,
              static_cast<double>(bytes) / 1e6, report.point_symbols ? "" : ", no point symbols",
              report.parcel_tooltips ? "" : ", no parcel tooltips");
  return 0;
}
