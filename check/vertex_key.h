// A vertex of the stores as one number, for the check pass's tests of
// equality and its hash tables: x in the upper 32 bits, y in the lower.
#ifndef SIMA2MIF_CHECK_VERTEX_KEY_H_
#define SIMA2MIF_CHECK_VERTEX_KEY_H_

#include <cstdint>

#include "check/exact_geometry.h"
#include "core/stores.h"

namespace sima2mif {

inline uint64_t VertexKey(const TFudeVtxRec& v) {
  return uint64_t{static_cast<uint32_t>(v.X)} << 32 | static_cast<uint32_t>(v.Y);
}
inline int32_t KeyX(uint64_t k) { return static_cast<int32_t>(static_cast<uint32_t>(k >> 32)); }
inline int32_t KeyY(uint64_t k) { return static_cast<int32_t>(static_cast<uint32_t>(k)); }
// The vertex back, as a record, as a point, and in doubled coordinates.
inline TFudeVtxRec KeyVertex(uint64_t k) { return TFudeVtxRec{KeyX(k), KeyY(k)}; }
inline P KeyPlain(uint64_t k) { return P{KeyX(k), KeyY(k)}; }
inline P KeyDoubled(uint64_t k) { return P{2 * int64_t{KeyX(k)}, 2 * int64_t{KeyY(k)}}; }

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_VERTEX_KEY_H_
