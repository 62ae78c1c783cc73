// The check pass: watches the SIMA reader (as its observer) and, after each
// file, looks at what the file put into the stores. Findings never change
// the tables.
//
// The checks of a whole file's content run when Finish is called (the
// results ask for it themselves), not as the file ends: reading is then
// done, the stores no longer change, and the checks can run on a thread of
// their own beside the writing of the tables, which only reads them too.
//
// Every check is O(n log n) or better in points, vertices and parcels:
// duplicate coordinates through a bit map of hashes and a sort of the few
// points it leaves, duplicate names by sorting, overlaps through a uniform
// grid of parcel boxes (rings of many corners with a grid of their own
// edges), self-crossings by brute force for small rings and for large ones
// by a sweep that keeps the edges in their order along the sweep line.
// What it keeps of a file is small beside the stores: the lines of the
// final points, one line run a parcel for the vertices, a record a block.
#ifndef SIMA2MIF_CHECK_CHECKER_H_
#define SIMA2MIF_CHECK_CHECKER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/finding.h"
#include "core/stores.h"
#include "sima/sima_observer.h"

namespace sima2mif {

// Where a parcel came from, for the area list.
struct ParcelSource {
  int32_t file = 0;       // index into Checker::Files()
  int64_t d00_line = 0;   // the line of its D00
  int32_t corners = 0;    // its vertices without the closing repeat
};

class Checker : public SimaObserver {
 public:
  // `stores` must outlive the checker; `coordsys_params` (CP932, as in the
  // MIF headers; may be empty) decides whether the data's centre is given
  // in latitude and longitude.
  Checker(const SurveyStores& stores, std::string coordsys_params);
  ~Checker() override;
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  // Before each file is read; `path` as given (native).
  void BeginFile(const std::string& path);

  // SimaObserver. OnEnd keeps the file's state for Finish.
  void OnEncoding(int64_t line, SimaEncoding encoding) override;
  void OnPoint(const PointLine& p) override;
  void OnBlockStart(int64_t line, std::string_view name, int32_t type) override;
  void OnVertex(int64_t line, int32_t number, int32_t parcel, int32_t vertex,
                bool in_block) override;
  void OnBlockEnd(int64_t line, int32_t parcel, bool in_block) override;
  void OnFinalPoint(int32_t number, int32_t x, int32_t y, bool boundary, int32_t store_index,
                    int64_t line) override;
  void OnBegin(uint64_t file_bytes) override;
  void OnSubstituted(int64_t line, std::string_view name) override;
  void OnEnd(int64_t lines) override;

  // Runs the checks of every file that has ended since the last call, in
  // reading order. Call it after the last file; the three calls below call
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
  static constexpr int32_t kMaxPerKind = 1000;

 private:
  struct FileState;
  void Add(int kind, Finding f);
  void CheckParcels();
  void CheckPoints();
  void CapKinds();

  const SurveyStores& stores_;
  std::string coordsys_params_;
  std::vector<std::string> files_;
  std::vector<Finding> findings_;
  std::vector<int32_t> finding_file_;  // file index of each finding
  int32_t warnings_ = 0;
  int32_t infos_ = 0;
  int32_t first_fude_ = 0;  // the first FudeStore index the checker saw
  std::vector<ParcelSource> sources_;
  std::unique_ptr<FileState> file_;  // being read, or being checked
  std::vector<std::unique_ptr<FileState>> ended_;  // waiting for Finish
};

// The report 点検結果.csv: CP932 with CR LF, a header row, one finding a
// row, every field quoted.
std::string FindingsCsv(const std::vector<Finding>& findings);

// The area list 筆面積.csv for the parcels of `checker` (those read while it
// watched): name, area in m² truncated to 0.01, corners, file, D00 line.
std::string AreasCsv(const SurveyStores& stores, const Checker& checker);

// One finding for stderr, UTF-8, without a line end:
// "FILE:LINE: 警告: 「subject」message" (no ":LINE" for line 0).
std::string FindingText(const Finding& f);

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_CHECKER_H_
