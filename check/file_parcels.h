// The parcels of one file as the content checks see them: by their
// position i in the file (0-based), with the lines the file gave them.
#ifndef SIMA2MIF_CHECK_FILE_PARCELS_H_
#define SIMA2MIF_CHECK_FILE_PARCELS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check/file_state.h"
#include "core/finding.h"
#include "core/stores.h"

namespace sima2mif {

class FileParcels {
 public:
  // `fs` (of a file that has ended) and `stores` must outlive this.
  FileParcels(const FileState& fs, const SurveyStores& stores);

  size_t Count() const { return count_; }
  // Its FudeStore index.
  int32_t Index(size_t i) const { return fs_.first_fude + static_cast<int32_t>(i); }
  const TFudeRec& Rec(size_t i) const { return stores_.fude.Get(Index(i)); }
  std::string_view Name(size_t i) const { return stores_.fude.FudeNameView(Rec(i)); }
  // Its first vertex; its VtxCount vertices follow.
  const TFudeVtxRec* Vertices(size_t i) const { return &stores_.fude_vtx.Get(Rec(i).FirstVtx); }
  // The line of its parcel record (SIMA: its D00), 0 when it has none.
  int64_t Line(size_t i) const { return fs_.RecordOf(Index(i)).line; }
  // The last vertex of its outer ring repeats the first and stands for no
  // corner of its own (SIMA: the reader's copy at D99).
  bool Closed(size_t i) const { return fs_.RecordOf(Index(i)).closed; }
  // The line of vertex `vtx` (FudeVtxStore index) of the file, 0 if none.
  int64_t VertexLine(int32_t vtx) const {
    return fs_.VertexLine(static_cast<uint32_t>(vtx - fs_.first_vtx));
  }
  // A finding about the parcel: its name as the subject, placed on it.
  Finding ParcelFinding(size_t i) const;

 private:
  const FileState& fs_;
  const SurveyStores& stores_;
  size_t count_;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_FILE_PARCELS_H_
