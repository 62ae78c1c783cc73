// Whether a ring crosses itself: two of its edges cross at a point that is
// an end of neither. A ring that only touches itself (two lobes meeting at
// a vertex, an edge running back along another) does not cross.
#ifndef SIMA2MIF_CHECK_SELF_CROSSING_H_
#define SIMA2MIF_CHECK_SELF_CROSSING_H_

#include <cstddef>

#include "check/ring.h"

namespace sima2mif {

// Finds a proper crossing of two edges of the ring and sets *ei < *ej to
// them; false when there is none. Rings of up to 64 corners are tested
// pair by pair (edges whose boxes meet), larger ones by a sweep that keeps
// the edges in their order along the sweep line (Shamos and Hoey):
// O(n log n) however the edges lie. Which crossing is named when there
// are several is decided by that order.
bool FindSelfCrossing(const Ring& r, size_t* ei, size_t* ej);

// The ring goes round c (doubled coordinates) one way with every edge,
// c strictly on the same side of each, and winds round it once: then
// every ray from c meets the ring once, and the ring neither crosses nor
// touches itself. O(n): most parcels are star-shaped from their label
// point, and this shows it at once. Its answer as StarTurn's: 1 when the
// ring goes round c counterclockwise, -1 clockwise; 0 says nothing of the
// ring.
int StarTurn(const Ring& r, const P& c);
inline bool StarAround(const Ring& r, const P& c) { return StarTurn(r, c) != 0; }

// The ring neither crosses nor touches itself (its corners distinct, edges
// next to one another meeting only at their common corner, others not at
// all): 1 when it then goes round counterclockwise, -1 clockwise. 0 when
// it is not so, or cannot be shown to be: a ring whose edges lie over one
// another's spans in x in great numbers is given up on rather than
// searched through. Pair by pair for up to 16 corners, else the edges
// swept in the order of their left ends.
int SimpleTurn(const Ring& r);

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_SELF_CROSSING_H_
