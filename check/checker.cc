/*
 * Collects what the readers report into one FileState per input, and leaves the checks of its
 * content until Finish, when they read the stores. BeginFile has to come first, because the
 * observer calls write through file_; OnEnd then moves that state to ended_. Entry i of files_ and
 * of findings_ belongs to the same input, while sources_ runs over all inputs by FudeStore index
 * less first_fude_.
 */
#include "check/checker.h"

#include <algorithm>
#include <utility>

#include "check/file_findings.h"
#include "check/file_parcels.h"
#include "check/file_state.h"
#include "check/hole_checks.h"
#include "check/map_set.h"
#include "check/overlaps.h"
#include "check/point_checks.h"
#include "check/ring_checks.h"
#include "check/same_names.h"
#include "check/tiled_groups.h"

namespace sima2mif {

Checker::Checker(const SurveyStores& stores, std::string coordsys_params)
    : stores_(stores), coordsys_params_(std::move(coordsys_params)), maps_(std::make_unique<MapSet>()) {}

// Defined here because the header only declares FileState and MapSet, and unique_ptr needs the
// whole type to delete them.
Checker::~Checker() = default;

void Checker::BeginFile(const std::string& path) {
  findings_.push_back(std::make_unique<FileFindings>(path));
  // The index is taken before the path is added, so the first file gets 0.
  file_ = std::make_unique<FileState>(static_cast<int32_t>(files_.size()), *findings_.back());
  files_.push_back(path);
  // Store indexes count from 1: the next record gets the count so far plus one, and 0 is free to
  // mean none.
  file_->first_vtx = stores_.fude_vtx.Count() + 1;
  file_->first_fude = stores_.fude.FudeCount() + 1;
  if (first_fude_ == 0) first_fude_ = file_->first_fude;
  // Parcels of a failed earlier file were rolled back: forget their sources.
  sources_.resize(static_cast<size_t>(file_->first_fude - first_fude_));
}

void Checker::OnBegin(uint64_t size_hint, std::string_view parcel_records) {
  file_->Reserve(size_hint);
  file_->parcel_records = parcel_records;
}

void Checker::OnFinding(FindingKey key, Finding finding) {
  file_->findings.Add(key, std::move(finding));
}

void Checker::OnFinalPoint(bool boundary, int32_t store_index, int64_t line, int32_t point,
                           bool numbered) {
  FileState& fs = *file_;
  // Only the first point of each sort (boundary or not) is noted.
  if (fs.first_ref[boundary] == 0) fs.first_ref[boundary] = store_index;
  fs.finals.Add(FileState::Final(point, numbered, line, boundary));
}

void Checker::OnParcel(int32_t parcel, int64_t line, bool closed) {
  FileState& fs = *file_;
  ++fs.records;
  // A record with parcel 0 still counts, but has no parcel to tie its line to.
  if (parcel != 0) fs.SetRecord(parcel, line, closed);
}

void Checker::OnVertex(int32_t parcel, int32_t vertex, int64_t line, int32_t point) {
  FileState& fs = *file_;
  fs.NotePointOfParcel(point, parcel);
  fs.SetVertexLine(static_cast<uint32_t>(vertex - fs.first_vtx), line);
}

void Checker::OnEnd() {
  FileState& fs = *file_;
  // Set before NoteSources, which walks up to it.
  fs.last_fude = stores_.fude.FudeCount();
  fs.DropLastParcel();
  NoteSources(fs);
  maps_->NoteFileParcels(static_cast<size_t>(fs.index), fs.first_fude, fs.last_fude);
  ended_.push_back(std::move(file_));
}

// Where each parcel of the input came from (the area list needs no check).
void Checker::NoteSources(const FileState& fs) {
  sources_.reserve(static_cast<size_t>(fs.last_fude - first_fude_ + 1));
  for (int32_t p = fs.first_fude; p <= fs.last_fude; ++p) {
    const FileState::Record r = fs.RecordOf(p);
    const int32_t n = stores_.fude.Get(p).VtxCount;
    // A closed ring repeats its first corner, so 5 vertices give 4 corners; the test of n keeps an
    // empty ring at 0 instead of -1.
    sources_.push_back({fs.index, r.closed && n > 0 ? n - 1 : n, r.line});
  }
}

void Checker::MoveFindings(const std::function<void(int32_t* x, int32_t* y)>& move,
                           size_t first_file) {
  for (size_t i = first_file; i < findings_.size(); ++i) findings_[i]->MovePlaces(move);
}

void Checker::DropFilesAfter(size_t count) {
  if (count >= files_.size()) return;
  file_.reset();
  ended_.clear();  // a run that ends well finishes its files before it returns
  findings_.resize(count);
  files_.resize(count);
  maps_->DropFilesAfter(count);
  // Back to unset, so that the next BeginFile takes its start from the stores; kept is then 0 and
  // every source goes.
  if (count == 0) first_fude_ = 0;
  // The parcels the stores still hold (rolled back first).
  const int32_t kept = first_fude_ == 0 ? 0 : stores_.fude.FudeCount() - first_fude_ + 1;
  // With first_fude_ 11 and 30 parcels left in the store, kept is 20. The list is only ever cut
  // here.
  if (kept < static_cast<int32_t>(sources_.size())) sources_.resize(static_cast<size_t>(std::max(kept, 0)));
}

void Checker::AddMap(const std::string& path, int zone, bool placed, std::string map_name) {
  // Searched from the end, so a path read twice means its latest reading.
  for (size_t i = files_.size(); i-- > 0;) {
    if (files_[i] != path) continue;
    maps_->AddMap(i, zone, placed, std::move(map_name));
    return;
  }
}

void Checker::AddNeighbourMaps(const std::vector<NeighbourMap>& neighbours) {
  maps_->AddNeighbours(neighbours);
}

void Checker::SetPlacementFit(const PlacementFit& fit) { maps_->SetFit(fit); }

void Checker::Finish() {
  for (std::unique_ptr<FileState>& ended : ended_) {
    CheckContent(*ended);
    // Frees each file's state as soon as it is checked, before the next one's tables are built.
    ended.reset();
  }
  ended_.clear();
  maps_->Check(stores_, files_, [this](int32_t fude) {
    const ParcelSource* s = Source(fude);
    return s != nullptr ? s->line : int64_t{0};
  });
}

void Checker::CheckContent(FileState& fs) {
  CheckPoints(fs, stores_, coordsys_params_);
  CheckParcels(fs);
  // Last, since the notes need the final counts and start them anew.
  fs.findings.AddCapNotes();
}

void Checker::CheckParcels(const FileState& fs) {
  const FileParcels parcels(fs, stores_);
  RingCorners corners(parcels.Count());
  TiledGroups groups(parcels.Count());
  for (size_t i = 0; i < parcels.Count(); ++i) {
    corners.outer[i] = CheckRing(parcels, i, parcels.Outer(i), fs.findings, &corners.turn[i],
                                 shortcuts_.star_rings);
    if (parcels.HoleCount(i) > 0) {
      // Parcels with holes never join a group, so CheckOverlaps gets them outside the groups.
      CheckHoles(parcels, i, &corners, fs.findings);
    } else if (corners.turn[i] != 0 && shortcuts_.tiled_groups) {
      // While its corners are at hand.
      groups.Add(static_cast<uint32_t>(i), parcels.Vertices(i), corners.outer[i], corners.turn[i]);
    }
  }
  // CheckOverlaps reads the groups and all corners, so both must be complete by then.
  groups.Finish();
  CheckSameNames(parcels, fs.findings);
  CheckOverlaps(parcels, corners, groups, shortcuts_.groups_apart, shortcuts_.hole_boxes,
                fs.findings);
}

int32_t Checker::Warnings() {
  Finish();
  int32_t n = maps_->Warnings();
  for (const auto& f : findings_) n += f->Warnings();
  return n;
}

int32_t Checker::Infos() {
  Finish();
  int32_t n = maps_->Infos();
  for (const auto& f : findings_) n += f->Infos();
  return n;
}

std::vector<Finding> Checker::SortedFindings() {
  Finish();
  std::vector<Finding> out;
  for (size_t i = 0; i < findings_.size(); ++i) {
    const size_t first = out.size();
    out.insert(out.end(), findings_[i]->List().begin(), findings_[i]->List().end());
    if (const std::vector<Finding>* of_maps = maps_->FindingsOf(i)) {
      out.insert(out.end(), of_maps->begin(), of_maps->end());
    }
    // Sorts this file's stretch alone, which keeps the files in reading order; on equal lines its
    // own findings stay ahead of those about maps.
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                     [](const Finding& a, const Finding& b) {
                       if (a.line != b.line) return a.line < b.line;
                       return a.line2 < b.line2;
                     });
  }
  return out;
}

const ParcelSource* Checker::Source(int32_t fude_index) const {
  if (first_fude_ == 0 || fude_index < first_fude_) return nullptr;
  const size_t k = static_cast<size_t>(fude_index - first_fude_);
  // With first_fude_ 11, index 14 is sources_[3]. The pointer holds only until sources_ grows.
  return k < sources_.size() ? &sources_[k] : nullptr;
}

}  // namespace sima2mif
