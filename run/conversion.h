// One conversion: read the inputs (SIMA files, map XML, ZIP archives of
// map XML) into the stores under the check pass, write everything the
// stores hold as one output set (the tables in the chosen format, the
// report files, the map), tell the user.
#ifndef SIMA2MIF_RUN_CONVERSION_H_
#define SIMA2MIF_RUN_CONVERSION_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/checker.h"
#include "core/finding.h"
#include "core/plane_zones.h"
#include "core/stores.h"
#include "core/ui_port.h"
#include "platform/env.h"
#include "run/input_files.h"
#include "run/georef.h"
#include "run/output_formats.h"

namespace sima2mif {

class Checker;
class OutFile;

// What every conversion of one program run shares. The stores are never
// cleared: each run appends, each write writes all of it.
// A file written beside the tables: its bytes, or, when `write` is set,
// what write(file) writes into the file (a large file made as it is
// written, never whole in memory).
struct ExtraFile {
  std::string name;
  std::string bytes;
  std::function<void(OutFile& file)> write;
};

// What the files beside the tables are made from, besides the stores.
struct ExtraFileInputs {
  const std::vector<std::string>& in_paths;
  const std::vector<Finding>& findings;  // the check pass's
  // The tables' coordinate system for the map's title (UTF-8): what the
  // inputs fixed (map XML names its own), else ConversionContext::zone_text.
  const std::string& zone_text;
  const ControlFit* control_fit;  // the fit to control points; null without one
  // The tables' projection parameters (what the inputs fixed, else the
  // user's), and where each parcel was read (null without the check pass).
  const std::string& coordsys_params;
  const Checker* checker;
  // The tables' zone and datum (EpsgCode names its code); zone 0: none.
  ZoneSystem system = {};
};

struct ConversionContext {
  SurveyStores& stores;
  UiPort& ui;
  // The system, or a test's wrapper of it, for everything the run reads
  // and writes: the inputs, the control points, the templates, the output
  // folder and its set. Never null.
  Env* env;
  // The executable's path; template files are CompanionPath(exe_path, ".Ft1")...
  std::string exe_path;
  // The projection parameters (CP932 bytes) the user chose, as they were
  // when the run began: a run reads them once, whatever the window does
  // while the reader yields to it. Empty: none chosen.
  std::string coordsys_params;
  // Files made from the stores after the inputs are read (the map): a name
  // inside the output directory and the bytes. They join the tables'
  // output set, replaced together with them or not at all. Null: none. It
  // may throw ConvError; nothing is written then.
  std::function<std::vector<ExtraFile>(const ExtraFileInputs&)> extra_files = {};
  // The user's coordinate system as the map's title names it (UTF-8);
  // empty: none chosen.
  std::string zone_text = {};
  // The check pass that has watched every input whose records the stores
  // hold: the run's inputs join it, and its report covers them all, as
  // one run of all those inputs would. Null: a check pass of the run's
  // own (the stores then hold nothing else, or what they hold is not
  // reported). A failed run leaves it as it was (DropFilesAfter).
  Checker* checker = nullptr;
  // The datum the user named (--datum, --epsg, the list entry's name), if
  // any: the datum of a map XML of 公共座標 and of the zone's EPSG code.
  std::optional<ZoneDatum> datum = std::nullopt;
};

// The report files written beside the tables.
constexpr const char* kCheckReportName = "点検結果.csv";
// What the user is told, after the input's name, when a conversion runs
// out of memory (the command line and the window alike).
constexpr const char* kOutOfMemoryText =
    "メモリが足りません (ほかのプログラムを閉じるか、入力を分けて変換してください)";
constexpr const char* kAreaListName = "筆面積.csv";

// What a conversion does besides the tables of today.
struct ConversionOptions {
  bool areas = false;       // 地積 from the coordinates, and the area list
  bool elevations = false;  // 標高 from the A01 lines
  bool check_only = false;  // read and check, write nothing
  // Internal, for measuring what the check pass costs (bench/check_bench):
  // false reads without the check pass and writes no report, unless areas
  // or check_only need it. The command line and the window always check.
  bool check = true;
  // Internal, for showing that the check pass's shortcuts change nothing
  // (tests, bench/check_bench --exact): the shortcuts a run's own check
  // pass takes. The command line and the window take them all.
  CheckShortcuts check_shortcuts;
  // Map XML: keep the placeholder parcels (地番 地区外…, 別図…).
  bool include_outside = false;
  // How the user asks for that, for the finding that counts those left
  // out (MapXmlOptions::include_outside_how); empty: not said.
  std::string include_outside_how;
  // The map sheets' table (written when a map XML was read).
  std::string sheet_table = "図郭";
  // Only these map XML documents of the inputs (names as in MapDocument);
  // empty: all.
  std::vector<std::string> only_maps;
  // The documents of the same inputs that other sets hold (a batch's other
  // systems), where the check of where the maps lie finds them.
  std::vector<NeighbourMap> neighbour_maps;
  // A control-point file (run/control_points.h): what the inputs hold is
  // placed in the plane rectangular zone of the coordinate system (which
  // must then be one) by a fit to its points, and the residual report
  // 変換残差.csv joins the output. Empty: the coordinates stay as read.
  std::string control_path;
  FitKind fit = FitKind::kHelmert;
  double max_residual = kDefaultMaxResidual;  // metres; a larger residual refuses the fit
  // The formats written (run/output_formats.h), each once; the MIF/MID
  // tables only when kMif is among them. The check report, the area list,
  // the residual report and the extra files are written whatever the
  // formats.
  std::vector<OutputFormat> formats = {OutputFormat::kMif};
};

// What one format put into the output folder.
struct FormatOutput {
  OutputFormat format;
  std::vector<std::string> files;  // names in the output folder
};

// Reads `in_path` (ReadInputFile), writes the three pairs into the directory
// of `out_path` with WriteMif, then shows "変換終了" through ctx.ui. Table
// names are native file-name stems. Throws ConvError on any failure (an
// input that cannot be opened included); nothing is written then and the
// completion message is not shown.
void RunConversionWith(const ConversionContext& ctx, const std::string& in_path,
                       const std::string& out_path, const std::string& fude_table,
                       const std::string& ften_table, const std::string& zten_table,
                       const ConversionOptions& options);
// The same with the default options.
void RunConversion(const ConversionContext& ctx, const std::string& in_path,
                   const std::string& out_path, const std::string& fude_table,
                   const std::string& ften_table, const std::string& zten_table);

// What a write put into the three tables, and where; what the check pass
// found.
struct ConversionSummary {
  int32_t ftens = 0;   // boundary points
  int32_t ztens = 0;   // control points
  int32_t fudes = 0;   // parcels
  std::string out_dir;  // the output directory, native, ending in "/"
  int32_t warnings = 0;
  int32_t infos = 0;
  std::vector<Finding> findings;  // sorted by file and line
  bool areas = false;             // the area list was written
  int32_t sheets = 0;             // map sheets (図郭) of the map XML
  int32_t outside = 0;            // map XML parcels left out (地区外, 別図)
  std::vector<MapDocument> maps;  // the map XML documents read
  std::string sheet_table;        // written when not empty
  std::optional<ControlFit> control_fit;  // with options.control_path
  std::vector<FormatOutput> outputs;      // the formats written, in the options' order
  std::vector<std::string> extra_files;   // what ctx.extra_files wrote beside them (the map)
  ZoneSystem system;                      // the tables' zone and datum; zone 0: none
};

// Reads the inputs in order into ctx.stores (SIMA, map XML or ZIP archives
// of map XML: ReadInputFile), then writes everything the stores hold once,
// into the directory of `out_path`, as one output set
// (mif/output_set.h: all six files replaced or none, durable once this
// returns). Before any input is read the output directory is checked, its
// lock taken (ctx.ui.Notice tells when another run holds it, and what an
// interrupted earlier run left that was repaired), and an input that is
// one of the six output files is refused. Every input is read under the
// check pass; its report 点検結果.csv (and, with options.areas, the area
// list 筆面積.csv) is part of the same set, and so is the sheet table when
// a map XML was read. Map XML documents fix the tables' coordinate system
// (ChooseTableCoordSys: a system the user chose must agree, documents of
// different systems are refused); without them it is the user's. The
// stores know the system of the records they hold (HeldCoordSys): records
// of another system are refused (JoinCoordSys, naming both inputs and
// systems), and the tables are written in the system of them all. With options.control_path the control
// points are read before the inputs, and after reading, before anything
// is written, everything the inputs added is placed by the fit
// (run/georef.h) and the residual report 変換残差.csv joins the set; the
// check pass sees the placed data. Throws ConvError on any failure: an
// input that cannot be opened (naming its path and the system's reason),
// a malformed input, a control-point file with control points but no
// plane rectangular zone, a fit refused, records of another system, an
// output failure; nothing is written then, and the stores (and
// ctx.checker) hold what they held before the call. With
// options.check_only nothing is written and the output is not looked at.
ConversionSummary ConvertFiles(const ConversionContext& ctx,
                               const std::vector<std::string>& in_paths,
                               const std::string& out_path, const std::string& fude_table,
                               const std::string& ften_table, const std::string& zten_table,
                               const ConversionOptions& options = ConversionOptions());

// What ReadFiles read, besides the stores' records.
struct FilesRead {
  std::vector<Finding> findings;          // sorted by file and line
  std::optional<ControlFit> control_fit;  // when control points placed the inputs
  std::string zone_text;                  // as ExtraFileInputs::zone_text
  std::string coordsys_params;            // likewise
  std::shared_ptr<const Checker> checker; // where each parcel was read
  ZoneSystem system;                      // as ExtraFileInputs::system
};

// Reads the inputs in order into ctx.stores (placing them by
// options.control_path as ConvertFiles does), runs the check pass over
// them and writes nothing. Throws ConvError as ConvertFiles does.
FilesRead ReadFiles(const ConversionContext& ctx, const std::vector<std::string>& in_paths,
                    const ConversionOptions& options = ConversionOptions());

// The formats written and their files, a line each ("GeoPackage: 調査後.gpkg"),
// for the user; the MIF/MID tables are one line with their count of files.
std::vector<std::string> OutputLines(const ConversionSummary& summary);

// One line for the user: the counts (sheets, and parcels left out, when a
// map XML was read) and the output directory (UTF-8), and with a fit to
// control points its RMSE and worst point.
std::string SummaryText(const ConversionSummary& summary);

// The check's counts, for the user (UTF-8): "点検: 警告 2 件、情報 3 件".
std::string CheckCountsText(int64_t warnings, int64_t infos);

// The check's counts and the report's name, for the user (UTF-8):
// "点検: 警告 2 件、情報 3 件 (点検結果.csv)".
std::string CheckSummaryText(const ConversionSummary& summary);

}  // namespace sima2mif

#endif  // SIMA2MIF_RUN_CONVERSION_H_
