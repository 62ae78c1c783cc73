// The label point of a parcel: the centre of its bounding box, moved along
// the horizontal line through that centre into the middle of the widest
// stretch of the line that lies inside the outline (and outside its holes).
#ifndef SIMA2MIF_GEOMETRY_LABEL_POS_H_
#define SIMA2MIF_GEOMETRY_LABEL_POS_H_

#include <cstdint>

#include "core/stores.h"

namespace sima2mif {

// v + 0.5 (v >= 0) or v - 0.5 (v < 0), truncated toward zero. The caller
// guarantees the result fits in an int32.
int32_t RoundHalfAway(long double v);

// Scans the outline made of vertices first..last of `vtxs` (1-based; the
// ring's last vertex repeats its first) along the line y = ys. Returns true
// and the middle of the widest inside span (the leftmost of equal ones) in
// *x, or false when no pair of crossings exists. Needs last > first; reads
// no vertex outside first..last.
bool ScanSpan(const FudeVtxStore& vtxs, int32_t first, int32_t last, int32_t ys,
              int32_t* x);

// The label point of parcel p (1..FudeCount): inside its outer ring and
// outside every hole, on the line through its box centre. *found (when
// given) tells whether an inside span was found; without one the label is
// the box centre.
void FudeLabelPos(const SurveyStores& stores, int32_t p, int32_t* label_x,
                  int32_t* label_y, bool* found = nullptr);

}  // namespace sima2mif

#endif  // SIMA2MIF_GEOMETRY_LABEL_POS_H_
