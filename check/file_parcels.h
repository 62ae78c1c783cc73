// The parcels of one file as the content checks see them: by their
// position i in the file (0-based), with the lines the file gave them.
#ifndef SIMA2MIF_CHECK_FILE_PARCELS_H_
#define SIMA2MIF_CHECK_FILE_PARCELS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check/exact_geometry.h"
#include "check/file_state.h"
#include "core/finding.h"
#include "core/stores.h"

namespace sima2mif {

// One ring of a parcel: its first vertex (FudeVtxStore index) and its
// vertices, the last of which repeats the first when `closed`.
struct ParcelRing {
  int32_t first_vtx;
  int32_t count;
  bool closed;
  bool hole;
};

class FileParcels {
 public:
  // `fs` (of a file that has ended) and `stores` must outlive this.
  FileParcels(const FileState& fs, const SurveyStores& stores);

  size_t Count() const { return count_; }
  // Its FudeStore index.
  int32_t Index(size_t i) const { return fs_.first_fude + static_cast<int32_t>(i); }
  const TFudeRec& Rec(size_t i) const { return stores_.fude.Get(Index(i)); }
  std::string_view Name(size_t i) const { return stores_.fude.FudeNameView(Rec(i)); }
  // Its outer ring, and its holes (h from 0), whose last vertices repeat
  // their first.
  ParcelRing Outer(size_t i) const {
    const TFudeRec& r = Rec(i);
    return ParcelRing{r.FirstVtx, r.VtxCount, Closed(i), false};
  }
  int32_t HoleCount(size_t i) const { return Rec(i).HoleCount; }
  ParcelRing Hole(size_t i, int32_t h) const {
    const THoleRec& r = stores_.fude_vtx.Hole(Rec(i).FirstHole + h);
    return ParcelRing{r.FirstVtx, r.VtxCount, true, true};
  }
  // Its label point, a point inside it, in doubled coordinates (P).
  P Label(size_t i) const {
    const TFudeRec& r = Rec(i);
    return P{2 * int64_t{r.LabelX}, 2 * int64_t{r.LabelY}};
  }
  // The first vertex of a ring of some vertices; the others follow it.
  const TFudeVtxRec* Vertices(const ParcelRing& r) const { return &stores_.fude_vtx.Get(r.first_vtx); }
  // The vertices of the outer ring.
  const TFudeVtxRec* Vertices(size_t i) const { return &stores_.fude_vtx.Get(Rec(i).FirstVtx); }
  const SurveyStores& Stores() const { return stores_; }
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
