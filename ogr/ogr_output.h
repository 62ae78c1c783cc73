// Writing tables through GDAL/OGR, the field's library, for the output
// formats that have a GDAL driver (TAB, GeoPackage, Shapefile): GDAL writes
// into its in-memory file system (/vsimem/), never into the output folder,
// and the files it made are handed, as bytes, to the output set, which
// writes, syncs and commits them with the tables or not at all. GDAL's
// messages are caught on the way and reach the user in Japanese, naming
// the file.
#ifndef SIMA2MIF_OGR_OGR_OUTPUT_H_
#define SIMA2MIF_OGR_OGR_OUTPUT_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/finding.h"
#include "core/table_set.h"

namespace sima2mif {

// One GDAL dataset written into a folder of its own in /vsimem/, for one
// call on one thread. While it lives, GDAL's messages on this thread are
// caught: failures make Check (and the calls below) throw ConvError naming
// `file` (the output's name, UTF-8), warnings become findings.
class OgrOutput {
 public:
  // `file` names the output in messages; `what` is the format's name for
  // them ("GeoPackage").
  OgrOutput(std::string file, std::string what);
  ~OgrOutput();
  OgrOutput(const OgrOutput&) = delete;
  OgrOutput& operator=(const OgrOutput&) = delete;

  // The folder in /vsimem/ (ending in "/") the dataset goes into.
  const std::string& Folder() const { return folder_; }
  const std::string& File() const { return file_; }

  // Creates the dataset `name` inside Folder() with `driver` and the
  // creation options ("KEY=VALUE"). The handle stays this object's.
  void* Create(const char* driver, const std::string& name,
               const std::vector<std::string>& options = {});
  // Closes the dataset (GDAL writes what it kept); throws on a failure.
  void Close();

  // Throws ConvError when GDAL reported a failure since the last call (or
  // when `ok` is false): "<what> を書けません: <the failure's kind in
  // Japanese> (<doing>; GDAL: <GDAL's own words>)". `doing` says in
  // Japanese what was being done ("レイヤの作成"). GDAL's running out of
  // memory is thrown as std::bad_alloc, as the program's own is.
  void Check(bool ok, const char* doing);

  // True, with GDAL's words in *text, when GDAL reported a failure since
  // the last call; forgets it.
  bool TakeFailure(std::string* text);

  // Closes the dataset, then hands every file of Folder() to `out` (under
  // its name there) and removes it from /vsimem/. `expected` lists the
  // names the writer announced; a file beyond them is an error (the set
  // would lose it). `own`, when given, sees each file first and may change
  // its bytes in place (`bytes` is the file's own buffer), or take it
  // itself (returning true: it added what it made of them to `out`, or
  // left it out).
  using OwnFile = std::function<bool(const std::string& name, char* bytes, size_t size)>;
  void Collect(OutputFiles& out, const std::vector<std::string>& expected,
               const OwnFile& own = nullptr);

  // GDAL's warnings so far, as findings (情報) about the output.
  void TakeWarnings(std::vector<Finding>* findings);

  // Called by GDAL's error handler: `level` a CPLErr, `number` a
  // CPLErrorNum.
  void OnMessage(int level, int number, const char* text);

 private:
  struct Message {
    int number = 0;
    std::string text;
  };
  std::string file_;
  std::string what_;
  std::string folder_;
  void* dataset_ = nullptr;
  bool failed_ = false;
  Message failure_;
  std::vector<Message> warnings_;
};

// What a GDAL error number (CPLErrorNum) means, in Japanese, for a message
// about writing a file: "ファイルを開けません", "書き込みが許されていません" ...
const char* GdalErrorText(int number);

// A spatial reference for GDAL (an OGRSpatialReferenceH), released with the
// object; null for none.
class OgrSrs {
 public:
  OgrSrs() = default;
  explicit OgrSrs(void* handle) : handle_(handle) {}
  ~OgrSrs();
  OgrSrs(OgrSrs&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  OgrSrs& operator=(OgrSrs&& other) noexcept;
  OgrSrs(const OgrSrs&) = delete;
  OgrSrs& operator=(const OgrSrs&) = delete;
  void* get() const { return handle_; }

 private:
  void* handle_ = nullptr;
};

// How the set's coordinate system is given to a format's driver.
enum class OgrSrsFrom {
  kEpsg,      // by its EPSG code when it has one, else as kMapInfo
              // (Shapefile's .prj, GeoPackage)
  kMapInfo,   // from the MapInfo parameters, a local plane as NonEarth in
              // metres (TAB keeps the MIF's CoordSys)
};

// The spatial reference of `cs` made for `out`'s file. Throws ConvError
// naming the file when GDAL cannot make it (the CoordSys in the message).
OgrSrs MakeSrs(OgrOutput& out, const SetCoordSys& cs, OgrSrsFrom from);

// GeoPackage's undefined Cartesian system (its srs_id -1), for a local
// plane: GDAL's GeoPackage driver gives that id to a LOCAL_CS of this name.
OgrSrs UndefinedCartesianSrs();

// How a table's strings go to GDAL.
enum class OgrText {
  kUtf8,   // converted from CP932 (GDAL's own convention; GeoPackage)
  kCp932,  // the bytes as they are, the driver told no encoding (TAB, Shapefile)
};

// How WriteOgrLayer writes a table.
struct OgrLayerOptions {
  OgrText text = OgrText::kUtf8;
  // The layer creation options ("KEY=VALUE").
  std::vector<std::string> creation;
  // The field name of each column (in the text's encoding), given the
  // column and its index.
  std::function<std::string(const TableColumn&, size_t)> field_name;
  // The OGR style string of every feature, when not empty.
  std::string style;
  // Char values longer than their column's width are cut at a character
  // boundary (kCp932 text) instead of by the driver, which would cut a
  // character in two; a finding per column says how many were cut.
  bool cut_to_width = false;
  // Columns (0-based) to index, through the driver's CREATE INDEX (TAB).
  std::vector<size_t> indexed;
};

// Writes `table` as a new layer `layer_name` (UTF-8) of `dataset` (from
// OgrOutput::Create): its columns as fields, its rows as features with the
// geometry from the stores: points, or polygons whose first ring is the
// outer one and the others its holes (the rings as the stores hold them,
// closed when they are not). Throws ConvError through `out`; findings about
// values go to `findings`.
void WriteOgrLayer(OgrOutput& out, void* dataset, const std::string& layer_name,
                   const TableLayout& table, const SurveyStores& stores, void* srs,
                   const OgrLayerOptions& options, std::vector<Finding>* findings);

// The field names of a dBase table (a Shapefile's .dbf, a MapInfo table's
// .dat) for `columns` (CP932 names in, CP932 names out): a name of at most
// 10 bytes stays; a longer one of the tables' own columns takes its fixed
// short form (kDbfFieldNames); any other longer name is cut at a character
// boundary to 10 bytes. A name that would repeat an earlier one, compared
// byte by byte without regard to ASCII case as GDAL and dBase readers
// compare names, ends in a number instead (名前1, 名前2 ...), still within
// 10 bytes.
std::vector<std::string> DbfFieldNames(const std::vector<TableColumn>& columns);

// The fixed short forms (UTF-8 here): a column name longer than 10 bytes
// of CP932 and the dBase field name it becomes.
struct DbfFieldName {
  const char* column;
  const char* field;
};
extern const DbfFieldName kDbfFieldNames[];
extern const size_t kDbfFieldNameCount;

// Names of at most `max_bytes` bytes of CP932 for `names`: each cut at a
// character boundary, and one that would repeat an earlier one (without
// regard to ASCII case) ending in a number within the limit.
std::vector<std::string> UniqueShortNames(const std::vector<std::string>& names, size_t max_bytes);

}  // namespace sima2mif

#endif  // SIMA2MIF_OGR_OGR_OUTPUT_H_
