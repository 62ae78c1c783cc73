// What a reader of an input format tells whoever watches it (the check
// pass) as it reads: the records it puts into the stores, each with the
// line of the input that states it, and the findings that only the reader
// can make (its format's rules, its encoding). Every reader reports through
// this interface, so that what watches it need not know the format; the
// stores keep no lines.
//
// Lines are 1-based lines of the input. Calls come in this order:
// OnBegin, then the others as the reader goes, then OnEnd once the input
// is read (after a failed read, OnEnd never comes). Every call has a
// default that does nothing.
#ifndef SIMA2MIF_CORE_READ_OBSERVER_H_
#define SIMA2MIF_CORE_READ_OBSERVER_H_

#include <cstdint>
#include <string_view>

#include "core/finding.h"

namespace sima2mif {

class ReadObserver {
 public:
  virtual ~ReadObserver() = default;

  // Before the first record. `size_hint`: the input's size in bytes (0
  // when not known), for what to reserve. `parcel_records`: what the
  // input's parcel records are called in findings (UTF-8), as in
  // 「点はありますが、区画 (D00～D99) がありません」: "D00～D99" for SIMA.
  virtual void OnBegin(uint64_t /*size_hint*/, std::string_view /*parcel_records*/) {}

  // A finding of the reader's about the input; `key` its kind, for the cap
  // per kind. The observer fills in Finding::file.
  virtual void OnFinding(FindingKey /*key*/, Finding /*finding*/) {}

  // A point the input defines, as it finally stands, went into stores.ften
  // (`boundary`) or stores.zten at `store_index`; `line` states it.
  // `point` identifies the input's point whose position it has, as in
  // OnVertex (SIMA's point number, the map XML's ordinal of its GM_Point;
  // 0 for none): two of these with one `point` are one point of the input
  // named twice (a map XML's 基準点 and 筆界点 on one GM_Point), not two
  // points at one place. `numbered`: `point` is the number the input gives
  // the point, by which findings name it; otherwise they name it by its
  // name alone. In the order of the calls, the indexes of each store
  // follow one another.
  virtual void OnFinalPoint(bool /*boundary*/, int32_t /*store_index*/, int64_t /*line*/,
                            int32_t /*point*/, bool /*numbered*/) {}

  // A parcel record, stated at `line`, put parcel `parcel` (FudeStore
  // index) into the stores, or none (`parcel` 0: SIMA's blocks of other
  // types, or without B01 lines). `closed`: the last vertex of the
  // parcel's outer ring is a repeat of its first that stands for no
  // corner of its own (SIMA: the reader's copy at D99; always so for the
  // map XML). Once a record; parcels of no record have line 0 and are
  // taken as not closed. Before or after the parcel's vertices.
  virtual void OnParcel(int32_t /*parcel*/, int64_t /*line*/, bool /*closed*/) {}

  // Vertex `vertex` (FudeVtxStore index) of parcel `parcel`, in its outer
  // ring or in a hole, stated at `line`. `point` identifies the input's
  // point it stands for (two vertices with one key are one point: SIMA's
  // point number, the map XML's ordinal of its GM_Point), 0 for a
  // position given directly. Vertices come in ascending index.
  virtual void OnVertex(int32_t /*parcel*/, int32_t /*vertex*/, int64_t /*line*/,
                        int32_t /*point*/) {}

  // The input has been read: its points and parcels are in the stores,
  // with their label points.
  virtual void OnEnd() {}
};

}  // namespace sima2mif

#endif  // SIMA2MIF_CORE_READ_OBSERVER_H_
