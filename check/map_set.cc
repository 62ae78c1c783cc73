/*
 * Gathers per-file facts about a set's maps and turns them into findings on demand. The mutators
 * record their input and set changed_; Check then joins maps_ to ranges_ by file index, passes
 * them to CheckMapPlaces and sorts the results by file. The readers return what the last Check
 * left, so call it after the last change.
 */
#include "check/map_set.h"

#include <algorithm>
#include <utility>

namespace sima2mif {

void MapSet::NoteFileParcels(size_t file, int32_t first_fude, int32_t last_fude) {
  // Files skipped over get the default range 0..-1, which holds no parcels.
  if (ranges_.size() <= file) ranges_.resize(file + 1);
  ranges_[file] = Range{first_fude, last_fude};
  changed_ = true;
}

void MapSet::AddMap(size_t file, int zone, bool placed, std::string map_name) {
  SetMap m;
  m.file = file;
  m.zone = zone;
  m.placed = placed;
  m.map_name = std::move(map_name);
  maps_.push_back(std::move(m));
  changed_ = true;
}

void MapSet::AddNeighbours(const std::vector<NeighbourMap>& neighbours) {
  neighbours_.insert(neighbours_.end(), neighbours.begin(), neighbours.end());
  changed_ = true;
}

void MapSet::SetFit(const PlacementFit& fit) {
  fit_ = fit;
  changed_ = true;
}

// `count` is how many files stay: with 2, files 0 and 1 do. Neighbours and the fit are kept.
void MapSet::DropFilesAfter(size_t count) {
  if (ranges_.size() > count) ranges_.resize(count);
  maps_.erase(std::remove_if(maps_.begin(), maps_.end(), [count](const SetMap& m) { return m.file >= count; }),
              maps_.end());
  if (findings_.size() > count) findings_.resize(count);
  changed_ = true;
}

void MapSet::Check(const SurveyStores& stores, const std::vector<std::string>& files,
                   const std::function<int64_t(int32_t)>& parcel_line) {
  if (!changed_) return;
  changed_ = false;
  findings_.clear();
  std::vector<SetMap> maps;
  // Works on a copy, so maps_ never holds ranges that a later run could outdate.
  for (SetMap m : maps_) {
    if (m.file >= ranges_.size()) continue;  // not ended
    m.first_fude = ranges_[m.file].first;
    m.last_fude = ranges_[m.file].last;
    maps.push_back(std::move(m));
  }
  if (maps.empty()) return;
  findings_.resize(files.size());
  for (MapPlaceFinding& f : CheckMapPlaces(stores, maps, neighbours_, fit_, parcel_line)) {
    if (f.file >= files.size()) continue;
    std::unique_ptr<FileFindings>& out = findings_[f.file];
    if (!out) out = std::make_unique<FileFindings>(files[f.file]);
    out->Add(f.key, std::move(f.finding));
  }
  // Only after every Add, when the counts are final.
  for (std::unique_ptr<FileFindings>& out : findings_) {
    if (out) out->AddCapNotes();
  }
}

// The pointer lasts until Check rebuilds or DropFilesAfter removes the entry.
const std::vector<Finding>* MapSet::FindingsOf(size_t file) const {
  return file < findings_.size() && findings_[file] ? &findings_[file]->List() : nullptr;
}

int32_t MapSet::Warnings() const {
  int32_t n = 0;
  for (const auto& f : findings_) n += f ? f->Warnings() : 0;
  return n;
}

int32_t MapSet::Infos() const {
  int32_t n = 0;
  for (const auto& f : findings_) n += f ? f->Infos() : 0;
  return n;
}

}  // namespace sima2mif
