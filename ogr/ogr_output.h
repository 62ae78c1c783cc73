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

  // Creates the dataset `name` inside Folder() with `driver` and the
  // creation options ("KEY=VALUE"). The handle stays this object's.
  void* Create(const char* driver, const std::string& name,
               const std::vector<std::string>& options = {});
  // Closes the dataset (GDAL writes what it kept); throws on a failure.
  void Close();

  // Throws ConvError when GDAL reported a failure since the last call (or
  // when `ok` is false), with GDAL's words and `doing` (Japanese).
  void Check(bool ok, const char* doing);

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

  // GDAL's warnings so far, as findings about the output.
  void TakeWarnings(std::vector<Finding>* findings);

  // Called by GDAL's error handler.
  void OnMessage(int level, const char* text);

 private:
  std::string file_;
  std::string what_;
  std::string folder_;
  void* dataset_ = nullptr;
  std::string failure_;
  std::vector<std::string> warnings_;
};

// How a table's strings go to GDAL.
enum class OgrText {
  kUtf8,   // converted from CP932 (GDAL's own convention; GeoPackage)
  kCp932,  // the bytes as they are, the driver told no encoding (TAB, Shapefile)
};

// The spatial reference of `cs` for GDAL (an OGRSpatialReferenceH; null for
// a local plane): by its EPSG code when it has one, else from its MapInfo
// parameters. `from_params` takes the MapInfo parameters even when there is
// a code (TAB keeps the MIF's CoordSys). The caller releases it with
// ReleaseSrs. Throws ConvError naming `file` when GDAL cannot make it.
void* MakeSrs(const SetCoordSys& cs, bool from_params, const std::string& file);
void ReleaseSrs(void* srs);

// GeoPackage's undefined Cartesian system (its srs_id -1), for a local
// plane: GDAL's GeoPackage driver gives that id to a LOCAL_CS of this name.
void* UndefinedCartesianSrs();

// Writes `table` as a new layer `layer_name` (UTF-8) of `dataset` (from
// OgrOutput::Create): its columns as fields named by `field_name` (given
// the column, its index and the names so far), its rows as features with
// the geometry from the stores: points, or polygons whose first ring is
// the outer one and the others its holes (the rings as the stores hold
// them, closed), each with the OGR style string `style` when not empty.
// Throws ConvError through `out`.
void WriteOgrLayer(OgrOutput& out, void* dataset, const std::string& layer_name,
                   const TableLayout& table, const SurveyStores& stores, void* srs, OgrText text,
                   const std::vector<std::string>& layer_options,
                   const std::function<std::string(const TableColumn&, size_t)>& field_name,
                   const std::string& style = std::string());

}  // namespace sima2mif

#endif  // SIMA2MIF_OGR_OGR_OUTPUT_H_
