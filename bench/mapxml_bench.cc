// mapxml_bench: what reading a municipality's map XML costs, step by step,
// in one process: the processor time (user + system) of
//   inflate   every member of the archive and of the ZIPs in it, nothing else
//   parse     that, and each document parsed with pugixml (no walk)
//   read      ReadInputFile into the stores, without the check pass
//   check     the same with the check pass, its checks run
// Each step runs `--runs N` times (default 3); the lowest time is shown.
//
//   mapxml_bench [--runs N] ARCHIVE.zip|DOCUMENT.xml
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>

#include "check/checker.h"
#include "core/ui_port.h"
#include "mapxml/zip_archive.h"
#include "run/input_files.h"

using namespace sima2mif;

namespace {

double CpuSeconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Calls fn for every document of the archive (the file itself when it is
// no archive).
void EachDocument(const std::string& path, const std::function<void(std::string&)>& fn) {
  FILE* f = std::fopen(path.c_str(), "rb");
  char head[4] = {};
  const size_t n = f ? std::fread(head, 1, 4, f) : 0;
  if (f) std::fclose(f);
  if (!LooksLikeZip(std::string_view(head, n))) {
    std::string bytes;
    FILE* in = std::fopen(path.c_str(), "rb");
    char buf[1 << 16];
    size_t got;
    while (in && (got = std::fread(buf, 1, sizeof buf, in)) > 0) bytes.append(buf, got);
    if (in) std::fclose(in);
    fn(bytes);
    return;
  }
  std::function<void(const ZipArchive&)> walk = [&](const ZipArchive& zip) {
    for (const ZipArchive::Member& m : zip.Members()) {
      std::string bytes = zip.Read(m, ZipLimits());
      if (m.name.size() > 4 && m.name.compare(m.name.size() - 4, 4, ".zip") == 0) {
        walk(*ZipArchive::OpenMemory(std::move(bytes), m.name));
      } else {
        fn(bytes);
      }
    }
  };
  walk(*ZipArchive::OpenFile(Env::Default(), path, path));
}

double Best(int runs, const std::function<void()>& fn) {
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    const double t0 = CpuSeconds();
    fn();
    best = std::min(best, CpuSeconds() - t0);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  int i = 1;
  if (argc > 2 && std::string(argv[1]) == "--runs") {
    runs = std::atoi(argv[2]);
    i = 3;
  }
  if (argc - i != 1) {
    std::fprintf(stderr, "usage: mapxml_bench [--runs N] ARCHIVE.zip|DOCUMENT.xml\n");
    return 2;
  }
  const std::string path = argv[i];
  uint64_t bytes = 0;
  int32_t parcels = 0;
  const double inflate = Best(runs, [&] {
    bytes = 0;
    EachDocument(path, [&](std::string& doc) { bytes += doc.size(); });
  });
  const double parse = Best(runs, [&] {
    EachDocument(path, [&](std::string& doc) {
      pugi::xml_document d;
      d.load_buffer_inplace(doc.data(), doc.size(), pugi::parse_default, pugi::encoding_utf8);
    });
  });
  NullUi ui;
  const double read = Best(runs, [&] {
    SurveyStores stores;
    ReadInputFile(Env::Default(), path, stores, ui, nullptr, InputOptions());
    parcels = stores.fude.FudeCount();
  });
  const double check = Best(runs, [&] {
    SurveyStores stores;
    Checker checker(stores, std::string());
    ReadInputFile(Env::Default(), path, stores, ui, &checker, InputOptions());
    checker.Finish();
  });
  std::printf("%s: %.1f MB of XML, %d parcels\n", path.c_str(), static_cast<double>(bytes) / 1e6, parcels);
  std::printf("inflate  %7.3f s\nparse    %7.3f s  (%.0f MB/s of XML)\nread     %7.3f s  (%.0f parcels/s)\n"
              "check    %7.3f s  (%.0f parcels/s)\n",
              inflate, parse, static_cast<double>(bytes) / 1e6 / parse, read, parcels / read, check,
              parcels / check);
  return 0;
}
