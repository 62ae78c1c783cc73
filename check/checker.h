// The check pass: watches the readers (as their ReadObserver), keeps the
// findings they make about their inputs, and after each input looks at
// what it put into the stores. It knows no input format: what it checks
// is the stores' content, named by the lines the readers report. Findings
// never change the tables.
//
// The checks of a whole file's content run when Finish is called (the
// results ask for it themselves), not as the file ends: reading is then
// done, the stores no longer change, and the checks can run on a thread of
// their own beside the writing of the tables, which only reads them too.
//
// Where each part lives:
//   while a file is read: file_state.h (what is gathered), file_findings.h
//     (its findings, the cap per kind);
//   the checks of a file's content, from file_parcels.h (its parcels as
//     the checks see them) and ring.h (a ring read from the vertex store):
//     point_checks.h (duplicate coordinates, the zone, the centre),
//     ring_checks.h (one ring: repeats, no area, self_crossing.h),
//     hole_checks.h, same_names.h, overlaps.h (pairs of parcels);
//   the checks of a whole set: map_set.h (what is kept of its map XML
//     documents) and map_places.h (maps in the wrong place);
//   the overlap test's parts: live_rings.h (the parcels that are areas),
//     box_grid.h (candidate pairs), large_parcels.h (large parcels against
//     small ones), pair_test.h (the exact test of a pair), ring_grid.h
//     (rings of many corners), and its shortcuts tiled_groups.h,
//     groups_apart.h and hole_boxes.h (CheckShortcuts below);
//   shared: exact_geometry.h (integer geometry), vertex_key.h, wording.h
//     (the Japanese phrases), block_array.h and prefetch_batch.h (large
//     tables, looked up in batches), report.h (the CSV files and the text
//     of a finding).
//
// Every check is O(n log n) or better in points, vertices and parcels:
// duplicate coordinates through a bit map of hashes and a sort of the few
// points it leaves, duplicate names through a table of their hashes and a
// sort of the few names it leaves, overlaps through a uniform
// grid of parcel boxes (rings of many corners with a grid of their own
// edges), self-crossings by brute force for small rings and for large ones
// by a sweep that keeps the edges in their order along the sweep line.
// What it keeps of an input is small beside the stores: the lines of the
// final points (runs of consecutive lines: one for a SIMA file whose A01
// lines follow their numbers), one line run a parcel for the vertices
// (SIMA), the line of each parcel's record; its large tables are blocks
// mapped from the system (block_array.h).
#ifndef SIMA2MIF_CHECK_CHECKER_H_
#define SIMA2MIF_CHECK_CHECKER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "check/block_array.h"
#include "check/file_findings.h"
#include "check/map_places.h"
#include "check/report.h"
#include "core/finding.h"
#include "core/read_observer.h"
#include "core/stores.h"

namespace sima2mif {

struct FileState;
class MapSet;

// The check pass's shortcuts: ways of showing at once that there is
// nothing to report where the exact tests would look long to find the
// same. The program always takes them; they are switched off only to show
// (the tests, the check fuzz target, the benchmark) that the report is
// byte for byte the same without them.
struct CheckShortcuts {
  // Groups of lots that share their sides are shown not to overlap one
  // another as a whole, instead of pair by pair (tiled_groups.h).
  bool tiled_groups = true;
  // Such a group whose box meets no other's needs no place in the grid of
  // candidate pairs (groups_apart.h); only with tiled_groups.
  bool groups_apart = true;
  // A ring star-shaped from its label point is shown at once not to cross
  // itself, without the search for a crossing (self_crossing.h).
  bool star_rings = true;
  // The overlap test of a parcel with holes looks only at the holes whose
  // boxes meet its neighbour's, through a tree of their boxes made once
  // (hole_boxes.h), instead of going over every hole for each neighbour.
  bool hole_boxes = true;
  // Every shortcut off: the exact tests alone.
  static CheckShortcuts None() { return {false, false, false, false}; }
};

// Where a parcel came from, for the area list.
struct ParcelSource {
  int32_t file = 0;     // index into Checker::Files()
  int32_t corners = 0;  // its outer ring's vertices without the closing repeat
  int64_t line = 0;     // the line of its parcel record (SIMA: its D00)
};

class Checker : public ReadObserver {
 public:
  // `stores` must outlive the checker; `coordsys_params` (CP932, as in the
  // MIF headers; may be empty) decides whether the data's centre is given
  // in latitude and longitude.
  Checker(const SurveyStores& stores, std::string coordsys_params);
  ~Checker() override;
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  // Before each input is read; `path` names it in the findings (as given,
  // native; for a member of an archive "町.zip/12103-0400-76.xml").
  void BeginFile(const std::string& path);

  // The coordinate system after all (an input may name its own): call it
  // before Finish.
  void SetCoordSys(std::string coordsys_params) { coordsys_params_ = std::move(coordsys_params); }

  // The shortcuts the checks of Finish take (all by default).
  void SetShortcuts(const CheckShortcuts& shortcuts) { shortcuts_ = shortcuts; }

  // ReadObserver. OnEnd keeps the input's state for Finish.
  void OnBegin(uint64_t size_hint, std::string_view parcel_records) override;
  void OnFinding(FindingKey key, Finding finding) override;
  void OnFinalPoint(bool boundary, int32_t store_index, int64_t line, int32_t point,
                    bool numbered) override;
  void OnParcel(int32_t parcel, int64_t line, bool closed) override;
  void OnVertex(int32_t parcel, int32_t vertex, int64_t line, int32_t point) override;
  void OnEnd() override;

  // Moves the places of the findings made so far (while reading) in the
  // files from Files()[first_file] on by `move` (store orientation,
  // thousandths, changed in place), for data that is moved after reading:
  // placed in its zone by a fit to control points. The checks of Finish,
  // run later, see the moved stores.
  void MoveFindings(const std::function<void(int32_t* x, int32_t* y)>& move,
                    size_t first_file = 0);

  // One checker may watch the runs that put one set of records together
  // (the window's conversions, each adding to the stores): their findings
  // are then reported together. A run that fails forgets its files with
  // DropFilesAfter(the FileCount() it began with) once the stores have
  // forgotten its records: their findings and their parcels' sources go.
  size_t FileCount() const { return files_.size(); }
  void DropFilesAfter(size_t count);

  // The map XML documents among the files, for the checks of where the
  // maps of the set lie (map_places.h): `path` as BeginFile named it,
  // `zone` the zone its coordinates are in (the one it was placed in when
  // `placed` by control points, 0 for a frame of its own), its 地図名
  // (UTF-8). Unknown paths are passed over.
  void AddMap(const std::string& path, int zone, bool placed, std::string map_name);
  // Documents of the same municipality that other sets hold.
  void AddNeighbourMaps(const std::vector<NeighbourMap>& neighbours);
  // How well control points placed the set's map of 任意座標系.
  void SetPlacementFit(const PlacementFit& fit);

  // Runs the checks of every file that has ended since the last call, in
  // reading order, then those of where the maps of the set lie. Call it after the last file; the three calls below call
  // it themselves. Reads the stores only: another thread may read them
  // meanwhile, none may change them.
  void Finish();

  // The findings so far, sorted by file (in reading order), line, second
  // line, then as they were found; the counts of both kinds.
  std::vector<Finding> SortedFindings();
  int32_t Warnings();
  int32_t Infos();

  // The files in reading order, and the source of every parcel read while
  // the checker watched, by FudeStore index (parcels of earlier runs are
  // absent: Source returns null for them). Known as each file ends.
  const std::vector<std::string>& Files() const { return files_; }
  const ParcelSource* Source(int32_t fude_index) const;

  // At most this many findings of one kind in one file; one more finding
  // then says how many were left out.
  static constexpr int32_t kMaxPerKind = sima2mif::kMaxPerKind;

 private:
  void CheckContent(FileState& fs);
  void CheckParcels(const FileState& fs);
  void NoteSources(const FileState& fs);

  const SurveyStores& stores_;
  std::string coordsys_params_;
  CheckShortcuts shortcuts_;
  std::vector<std::string> files_;
  std::vector<std::unique_ptr<FileFindings>> findings_;  // of each file
  int32_t first_fude_ = 0;  // the first FudeStore index the checker saw
  BlockVector<ParcelSource> sources_;
  std::unique_ptr<FileState> file_;  // being read
  std::vector<std::unique_ptr<FileState>> ended_;  // waiting for Finish
  std::unique_ptr<MapSet> maps_;  // the map XML documents of the set
};

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_CHECKER_H_
