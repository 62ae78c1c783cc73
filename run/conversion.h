// One conversion: read a SIMA file into the stores, write everything the
// stores hold as three MapInfo table pairs, tell the user.
#ifndef SIMA2MIF_RUN_CONVERSION_H_
#define SIMA2MIF_RUN_CONVERSION_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/stores.h"
#include "core/ui_port.h"
#include "platform/env.h"

namespace sima2mif {

// What every conversion of one program run shares. The stores are never
// cleared: each run appends, each write writes all of it.
struct ConversionContext {
  SurveyStores& stores;
  UiPort& ui;
  // The executable's path; template files are CompanionPath(exe_path, ".Ft1")...
  std::string exe_path;
  // The projection parameters (CP932 bytes) at the moment each header is
  // written; may change while the reader yields to the window.
  std::function<std::string()> coordsys_params;
  // The system, or a test's wrapper of it, for the output.
  Env* env = Env::Default();
};

// Reads `in_path` with ReadSima, writes the three pairs into the directory
// of `out_path` with WriteMif, then shows "変換終了" through ctx.ui. Table
// names are native file-name stems. Throws ConvError on any failure (an
// input that cannot be opened included); nothing is written then and the
// completion message is not shown.
void RunConversion(const ConversionContext& ctx, const std::string& in_path,
                   const std::string& out_path, const std::string& fude_table,
                   const std::string& ften_table, const std::string& zten_table);

// What a write put into the three tables, and where.
struct ConversionSummary {
  int32_t ftens = 0;   // boundary points
  int32_t ztens = 0;   // control points
  int32_t fudes = 0;   // parcels
  std::string out_dir;  // the output directory, native, ending in "/"
};

// Reads the inputs in order into ctx.stores, then writes everything the
// stores hold once, into the directory of `out_path`, as one output set
// (mif/output_set.h: all six files replaced or none, durable once this
// returns). Before any input is read the output directory is checked, its
// lock taken (ctx.ui.Notice tells when another run holds it, and what an
// interrupted earlier run left that was repaired), and an input that is
// one of the six output files is refused. Throws ConvError on any failure:
// an input that cannot be opened (naming its path and the system's
// reason), a malformed input, an output failure; nothing is written then.
ConversionSummary ConvertFiles(const ConversionContext& ctx,
                               const std::vector<std::string>& in_paths,
                               const std::string& out_path, const std::string& fude_table,
                               const std::string& ften_table, const std::string& zten_table);

// One line for the user: the counts and the output directory (UTF-8).
std::string SummaryText(const ConversionSummary& summary);

}  // namespace sima2mif

#endif  // SIMA2MIF_RUN_CONVERSION_H_
