// The tables of one output set as the writers of the output formats see
// them: each table's name, kind, columns and row values (laid out once, by
// the MIF/MID writer, so that every format holds what the MID holds), the
// stores for the geometry, the coordinate system, and where the files go.
// A writer of a format (TAB, GeoPackage, Shapefile, DXF, SIMA) reads a
// TableSet and hands its files to OutputFiles; it never opens a file.
#ifndef SIMA2MIF_CORE_TABLE_SET_H_
#define SIMA2MIF_CORE_TABLE_SET_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/finding.h"
#include "core/plane_zones.h"
#include "core/stores.h"

namespace sima2mif {

// A column's type as a MIF column block declares it.
enum class ColumnType { kInteger, kSmallInt, kLargeInt, kDecimal, kFloat, kChar, kDate, kLogical };

struct TableColumn {
  std::string name;  // CP932, as in the MIF
  ColumnType type = ColumnType::kChar;
  int width = 0;     // Char(width), Decimal(width, decimals)
  int decimals = 0;
};

// What a table's objects are and which store they come from.
enum class TableKind {
  kBoundaryPoints,  // stores.ften: points
  kControlPoints,   // stores.zten: points
  kParcels,         // stores.fude: regions (outer ring, then holes), label points
  kSheets,          // stores.sheet: regions of four corners
};

struct TableLayout {
  std::string name;  // the table's name, a file-name stem (UTF-8)
  TableKind kind = TableKind::kParcels;
  std::vector<TableColumn> columns;
  int32_t rows = 0;  // one per record of the store, in its order
  // The values of row `row` (1..rows), one per column, as the MID holds
  // them without quotes (CP932): "" for an empty number, "T"/"F" for a
  // Logical. *values is resized to the columns.
  std::function<void(int32_t row, std::vector<std::string>* values)> values;
  // The columns (1-based) the MIF's Index line names, for formats that
  // index columns.
  std::vector<int> indexed;
  // The MIF's style clauses, for formats that keep styles: "Symbol (...)"
  // for points, "Pen (...)" and "Brush (...)" for regions.
  std::string symbol, pen, brush;
};

// The coordinate system of the set.
struct SetCoordSys {
  // What follows "CoordSys Earth Projection " in the MIF (CP932); empty:
  // a local plane in metres (NonEarth).
  std::string params;
  // Its EPSG code (EpsgCode of the tables' ZoneSystem), 0 when it has none.
  int epsg = 0;
};

// Where a writer puts a file's bytes as it makes them, in pieces: they go
// on to the file (to the disk) as they come. Throws ConvError.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual void Put(std::string_view bytes) = 0;
};

// Text made into a buffer and passed to an OutputStream whenever it holds
// a piece (kPiece bytes), so that a writer holds little of its file.
class PieceWriter {
 public:
  static constexpr size_t kPiece = size_t{256} << 10;
  explicit PieceWriter(OutputStream& out) : out_(out) { buf_.reserve(kPiece + 4096); }
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;
  // The buffer, to append to; call Passed() after each record.
  std::string& text() { return buf_; }
  void Passed() {
    if (buf_.size() >= kPiece) Flush();
  }
  // Passes on what the buffer holds (call once at the end).
  void Flush() {
    if (!buf_.empty()) out_.Put(buf_);
    buf_.clear();
  }

 private:
  OutputStream& out_;
  std::string buf_;
};

// Receives the files of a writer; each becomes a member of the output set,
// written, synced and committed with the tables or not at all.
class OutputFiles {
 public:
  virtual ~OutputFiles() = default;
  // `name` lies in the output folder (UTF-8). Throws ConvError.
  virtual void AddFile(const std::string& name, std::string_view bytes) = 0;
  // The file `name`, its bytes given to the stream by `write` as they are
  // made. Throws ConvError (or what `write` throws).
  virtual void WriteFile(const std::string& name,
                         const std::function<void(OutputStream&)>& write) = 0;
};

struct TableSet {
  const SurveyStores& stores;
  // Boundary points, control points, parcels, and the sheets when written.
  const std::vector<TableLayout>& tables;
  SetCoordSys coordsys;
  // The output folder (ending in a separator), for naming files in messages.
  std::string out_dir;
};

// The table of `kind` in `set`, or null.
inline const TableLayout* FindTable(const TableSet& set, TableKind kind) {
  for (const TableLayout& t : set.tables) {
    if (t.kind == kind) return &t;
  }
  return nullptr;
}

// A writer of one output format.
class FormatWriter {
 public:
  virtual ~FormatWriter() = default;
  // The files it writes (names in the output folder) for the tables named
  // `table_names` (boundary points, control points, parcels, and the sheets
  // when written), known before anything is read: for refusing an input
  // among them and for the completion message.
  virtual std::vector<std::string> FileNames(const std::vector<std::string>& table_names) const = 0;
  // Writes the set's files into `out`; findings about what the format could
  // not hold as it is go to `findings` (their file is the output's name).
  // Throws ConvError naming the file.
  virtual void Write(const TableSet& set, OutputFiles& out, std::vector<Finding>* findings) = 0;
};

// The extent of every coordinate of the set (points, vertices of rings and
// holes, label points, and sheet corners when the sheets are written) in
// metres; false when it has none.
bool SetExtent(const TableSet& set, double* min_x, double* min_y, double* max_x, double* max_y);

}  // namespace sima2mif

#endif  // SIMA2MIF_CORE_TABLE_SET_H_
