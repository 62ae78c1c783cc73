// Writing the stores as MapInfo MIF/MID table pairs.
#ifndef SIMA2MIF_MIF_MIF_WRITER_H_
#define SIMA2MIF_MIF_MIF_WRITER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stores.h"
#include "core/table_set.h"
#include "mif/mif_templates.h"

namespace sima2mif {

class OutputSet;

// The tables' names unless the user gives others (file-name stems).
constexpr const char* kDefaultParcelTable = "調査後";
constexpr const char* kDefaultBoundaryTable = "筆界点";
constexpr const char* kDefaultControlTable = "図根点";

// What the tables hold besides what they always hold: areas (座標求積,
// truncated to 0.01 m²) in the parcel table's 地積 column, elevations in the
// point tables' 標高 columns; without them both are 0 as always.
struct MifOptions {
  bool areas = false;
  bool elevations = false;
  // The sheet table's name (a file-name stem): a fourth table of the map
  // sheets (図郭), written when not empty.
  std::string sheet_table;
};

// The sheet table's name unless the user gives another.
constexpr const char* kDefaultSheetTable = "図郭";

// The six file names of the three tables, in the order they are written:
// boundary points, control points, parcels, each .MIF then .MID.
std::vector<std::string> MifFileNames(const std::string& fude_table,
                                      const std::string& ften_table,
                                      const std::string& zten_table);

// Adds the boundary-point, control-point and parcel pairs (in that order)
// to `set`, as <table>.MIF / <table>.MID, and writes and closes them; the
// caller commits the set. Style clauses and column blocks come from
// `templates` where it holds them. `coordsys_params` (CP932) is asked once
// per header. Throws ConvError on any failure, a folder in the way of a
// final name included (before anything is written).
//
// What the map XML adds: parcels with holes are regions of several rings;
// parcels and control points that carry texts (FudeStore::Texts,
// ZTenStore::Texts) fill the built-in columns those texts belong to, and,
// unless a column template stands, the tables get further text columns
// after the built-in ones, as wide as their widest text. With
// options.sheet_table the sheets go into a fourth pair.
void WriteMifTables(SurveyStores& stores, OutputSet& set, const std::string& fude_table,
                    const std::string& ften_table, const std::string& zten_table,
                    const MifTemplates& templates,
                    const std::function<std::string()>& coordsys_params,
                    const MifOptions& options = MifOptions());

// The tables WriteMifTables writes, as the other output formats see them
// (core/table_set.h): each table's columns as its MIF declares them (the
// column template's, when one stands) and its rows as its MID holds them,
// made by the same code. The layouts refer to `stores`, which must outlive
// them; one thread at a time may ask a layout for values. Throws ConvError
// when a column template declares a column this program cannot read.
std::vector<TableLayout> MifTableLayouts(const SurveyStores& stores, const std::string& fude_table,
                                         const std::string& ften_table,
                                         const std::string& zten_table,
                                         const MifTemplates& templates,
                                         const MifOptions& options = MifOptions());

// The columns of a MIF column block ("Columns N" and a line per column:
// name and type, "Char(20)", "Decimal(15, 3)", "Integer" ...; CP932), read
// from `source` (a template file; empty: the program's own block). Throws
// ConvError naming source, the line and its text when it cannot read a
// line, or when the type is MapInfo's Time or DateTime, which the other
// formats' columns are not made for.
std::vector<TableColumn> ParseColumnBlock(std::string_view block, const std::string& source = "");

// The columns (1-based, ascending as written) of a MIF "Index 2,3,4"
// line, each once, those beyond `columns` left out.
std::vector<int> ParseIndexLine(std::string_view line, size_t columns);

// The `columns` values of one MID row (delimiter ","), unquoted: a quoted
// value loses its quotes and each doubled quote inside becomes one; values
// the row lacks are empty.
void SplitMidRow(std::string_view row, size_t columns, std::vector<std::string>* values);

// The same into the directory part of `out_path` through an output set of
// its own, committed: the files of those names are replaced all together
// or, after a failure, left as they were.
void WriteMif(Env* env, SurveyStores& stores, const std::string& out_path,
              const std::string& fude_table, const std::string& ften_table,
              const std::string& zten_table, const MifTemplates& templates,
              const std::function<std::string()>& coordsys_params);

// The directory part of a native output path: everything up to and
// including its last "/". Throws ConvError when the path has none (the
// empty path included).
std::string OutputDirectory(const std::string& out_path);

// OutputDirectory, checked through `env` to name an existing directory;
// throws ConvError naming the directory and the system's reason otherwise.
// Callers use it to refuse an unusable output before reading any input.
std::string CheckOutputDirectory(Env* env, const std::string& out_path);

// The directory part of a Windows path, Shift_JIS bytes: up to and including
// the last backslash or colon, a backslash appended when the part ends in a
// colon ("C:result.mif" -> "C:\"). A 0x5C that is the trail byte of a
// double-byte character (表, ソ) is not a backslash. Empty when the path has
// neither.
std::string DosDirectoryPart(std::string_view path);

}  // namespace sima2mif

#endif  // SIMA2MIF_MIF_MIF_WRITER_H_
