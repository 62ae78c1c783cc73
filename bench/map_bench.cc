// map_bench: what writing the map costs against the rest of a conversion,
// in one process, so that other jobs on the machine disturb both alike.
//
//   map_bench [--svg] INPUT [RUNS]
//
// RUNS times (default 5) converts INPUT (SIMA or map XML, as the command
// line does: tables, check report, the map) into a temporary folder, each
// conversion timed on the process's CPU clock (every thread), the map's
// part of it apart (making it and passing it on to its file); prints the
// medians, the map's size and its bytes per parcel vertex. --svg times
// the SVG picture instead of the HTML page.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"
#include "map/html_map.h"
#include "run/conversion.h"
#include "platform/env.h"
#include "run/map_files.h"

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
  using namespace sima2mif;
  int arg = 1;
  const bool svg = arg < argc && std::strcmp(argv[arg], "--svg") == 0;
  if (svg) ++arg;
  if (arg >= argc) {
    std::fprintf(stderr, "usage: map_bench [--svg] INPUT [RUNS]\n");
    return 2;
  }
  const std::string input = argv[arg];
  int runs = arg + 1 < argc ? std::atoi(argv[arg + 1]) : 5;
  if (runs < 1) runs = 1;
  std::string dir = (std::filesystem::temp_directory_path() / "map_bench_XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  dir += "/";
  std::vector<double> whole, map;
  size_t bytes = 0;
  int64_t vertices = 0;
  HtmlMapReport report;
  for (int i = 0; i < runs; ++i) {
    NullUi ui;
    SurveyStores stores;
    ConversionContext ctx{stores, ui, Env::Default(), dir + "none", std::string()};
    double map_s = 0;
    // The map as the command line writes it, into the output set (the
    // page as it is made), timed with its writing.
    ctx.extra_files = [&](const ExtraFileInputs& in) {
      const double a = CpuSeconds();
      std::vector<ExtraFile> files(1);
      files[0].name = svg ? "map.svg" : "map.html";
      if (svg) {
        files[0].bytes = MapBytes(stores, in, MapFormat::kSvg);
        bytes = files[0].bytes.size();
      } else {
        files[0].write = [&, source = MapSourceOf(stores, in)](OutFile& file) {
          const double b = CpuSeconds();
          report = WriteHtmlMapFile(source, &file);
          map_s += CpuSeconds() - b;
        };
      }
      map_s = CpuSeconds() - a;
      return files;
    };
    const double t0 = CpuSeconds();
    try {
      ConvertFiles(ctx, {input}, dir, "fude", "ften", "zten");
    } catch (const ConvError& e) {
      std::fprintf(stderr, "map_bench: %s\n", e.what());
      return 1;
    }
    whole.push_back(CpuSeconds() - t0);
    if (!svg) bytes = std::filesystem::file_size(dir + "map.html");
    map.push_back(map_s);
    vertices = stores.fude_vtx.Count();
  }
  std::filesystem::remove_all(dir);
  const double m = Median(map), w = Median(whole);
  std::printf("conversion %.3f s CPU, of it the %s map %.3f s (%.1f %% of the rest), %.1f MB, "
              "%lld parcel vertices, %.1f bytes a vertex",
              w, svg ? "SVG" : "HTML", m, 100.0 * m / (w - m), static_cast<double>(bytes) / 1e6,
              static_cast<long long>(vertices),
              vertices > 0 ? static_cast<double>(bytes) / static_cast<double>(vertices) : 0.0);
  if (!svg) {
    std::printf(" (data %.1f MB, script %.2f MB, %lld points)", static_cast<double>(report.data_bytes) / 1e6,
                static_cast<double>(report.script_bytes) / 1e6, static_cast<long long>(report.points));
  }
  std::printf("\n");
  return 0;
}
