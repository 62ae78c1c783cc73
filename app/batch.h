// Batch conversion (`sima2mif --each`): every input planned
// (run/batch_plan.h) converted on its own into a folder of its own,
// several at a time.
#ifndef SIMA2MIF_APP_BATCH_H_
#define SIMA2MIF_APP_BATCH_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "run/batch_plan.h"
#include "run/conversion.h"
#include "run/map_files.h"

namespace sima2mif {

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
  Env* env = Env::Default();       // every call of the conversions (tests wrap it)
};

// How one input ended.
struct BatchResult {
  bool ok = false;
  // ok: the summary line (SummaryText); failed: the error, "file:line:
  // message", prefixed by the input's path when the error names another
  // file (the output, a template).
  std::string text;
  // ok: what each format put into the folder (OutputLines).
  std::vector<std::string> outputs;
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
// Each conversion's stores live only while it runs. An input that runs out
// of memory while others convert beside it is converted again, alone, once
// they have ended, so that `jobs` never changes which inputs convert.
// `finished` (may be empty)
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
