// Batch conversion (`sima2mif --each`): every input converted on its own
// into a folder of its own, several at a time.
#ifndef SIMA2MIF_APP_BATCH_H_
#define SIMA2MIF_APP_BATCH_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "run/conversion.h"
#include "run/map_files.h"

namespace sima2mif {

// One input of a batch and the folder its tables go to.
struct BatchItem {
  std::string input;    // native path, as given or found in a folder
  std::string out_dir;  // <output dir>/<stem>/, ending in "/"
  // Map XML of several coordinate systems in one input: the documents of
  // this item's system (ConversionOptions::only_maps); empty: all.
  std::vector<std::string> only_maps;
};

// The inputs named by `args`: a file stands for itself, a folder for the
// files in it whose names end in ".sim", ".xml" or ".zip" in any letter
// case (sorted by name). Each goes to `output_dir`/<stem>/, the stem being
// the file name without its extension. An input of map XML documents in
// several coordinate systems (a ZIP archive of a whole region) is split:
// the documents of each 公共座標N系 go to <stem>/公共座標N系/, each
// document of 任意座標系 (an origin of its own) to
// <stem>/任意座標系/<地図名>/. Returns false with a Japanese *message on a
// usage error: a folder that cannot be listed or holds no such file, two
// inputs whose stems name one folder (naming both: the same stem, on
// Windows also stems that differ only in case), no input at all. Nothing
// is created; an input that cannot be read is planned whole, to fail as
// its conversion.
bool PlanBatch(const std::vector<std::string>& args, const std::string& output_dir,
               std::vector<BatchItem>* items, std::string* message);

// What every conversion of a batch shares; each has its own stores.
struct BatchSettings {
  std::string exe_path;         // for the template files
  std::string coordsys_params;  // CP932
  std::string fude_table;
  std::string ften_table;
  std::string zten_table;
  ConversionOptions options;  // areas, elevations
  MapChoice maps;             // the maps beside the tables
  std::string zone_text;      // the map's title: the coordinate system, UTF-8
  std::optional<ZoneDatum> datum;  // the datum named (ConversionContext::datum)
};

// How one input ended.
struct BatchResult {
  bool ok = false;
  // ok: the summary line (SummaryText); failed: the error, "file:line:
  // message", prefixed by the input's path when the error names another
  // file (the output, a template).
  std::string text;
  // What the conversion noticed on the way (UTF-8 lines): an interrupted
  // earlier write into its folder repaired, a wait for another run.
  std::vector<std::string> notices;
  // ok: the check's counts (点検結果.csv in its folder).
  int32_t warnings = 0;
  int32_t infos = 0;
};

// Converts each item into its out_dir (created with the output folder's
// parents when missing), up to `jobs` at a time (at least 1), and returns
// results[i] for items[i]. One failure does not stop the others, and each
// conversion keeps the all-or-nothing guarantee of a single one; the
// folders made for a failed input (its own, and the output folder's
// parents it was the first to need) are removed again when they are empty.
// Each conversion's stores live only while it runs. `finished` (may be empty)
// is called, one call at a time, after each item with the number of items
// finished and failed so far.
std::vector<BatchResult> RunBatch(
    const std::vector<BatchItem>& items, unsigned jobs, const BatchSettings& settings,
    const std::function<void(size_t finished, size_t failed)>& finished);

// The default number of conversions at a time: the processor cores (1 when
// unknown).
unsigned DefaultJobs();

}  // namespace sima2mif

#endif  // SIMA2MIF_APP_BATCH_H_
