// What the check pass keeps of the map XML documents it watched, for the
// checks of where the maps of a set lie (map_places.h), and the findings
// those checks made: kept apart from each file's own findings, and made
// anew whenever the set has changed (the window adds runs to one set).
#ifndef SIMA2MIF_CHECK_MAP_SET_H_
#define SIMA2MIF_CHECK_MAP_SET_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "check/file_findings.h"
#include "check/map_places.h"
#include "core/finding.h"
#include "core/stores.h"

namespace sima2mif {

class MapSet {
 public:
  // The parcels file `file` put into the stores (as it ended).
  void NoteFileParcels(size_t file, int32_t first_fude, int32_t last_fude);
  // File `file` is a map XML document (SetMap's fields).
  void AddMap(size_t file, int zone, bool placed, std::string map_name);
  void AddNeighbours(const std::vector<NeighbourMap>& neighbours);
  void SetFit(const PlacementFit& fit);
  // Forgets the files from `count` on, and what was said of them.
  void DropFilesAfter(size_t count);

  // Makes the findings anew when the set changed since the last call.
  // `files`: the paths of the checker's files, which the findings name.
  void Check(const SurveyStores& stores, const std::vector<std::string>& files,
             const std::function<int64_t(int32_t)>& parcel_line);

  // The findings about file `file` (none before Check).
  const std::vector<Finding>* FindingsOf(size_t file) const;
  int32_t Warnings() const;
  int32_t Infos() const;

 private:
  struct Range {
    int32_t first = 0, last = -1;
  };
  std::vector<Range> ranges_;  // by file
  std::vector<SetMap> maps_;
  std::vector<NeighbourMap> neighbours_;
  std::optional<PlacementFit> fit_;
  bool changed_ = false;
  std::vector<std::unique_ptr<FileFindings>> findings_;  // by file, after Check
};

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_MAP_SET_H_
