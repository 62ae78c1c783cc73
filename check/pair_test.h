// The overlap test of two parcels: whether their interiors meet. Parcels
// that share sides or corners, or touch where a corner of one lies on a
// side of the other, do not overlap; parcels whose outlines cross, or one
// of which lies inside the other, do. A parcel's interior is what lies
// inside its outer ring and outside its holes: a parcel in another's hole
// does not overlap it.
#ifndef SIMA2MIF_CHECK_PAIR_TEST_H_
#define SIMA2MIF_CHECK_PAIR_TEST_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "check/exact_geometry.h"
#include "check/ring.h"
#include "core/stores.h"

namespace sima2mif {

class HoleBoxes;

// A parcel as the overlap test sees it: its outer ring, its holes (none
// for SIMA parcels) and a point inside it (its label point, doubled
// coordinates; a point outside it only makes equal outlines go unseen).
// With the boxes of its holes (hole_boxes.h), the tests look only at the
// holes near where they look; without, at every hole. The answers are the
// same.
struct Shape {
  Ring outer;
  const Ring* holes = nullptr;  // hole_count rings
  size_t hole_count = 0;
  P label{0, 0};
  const HoleBoxes* hole_boxes = nullptr;  // of holes[0 .. hole_count), or none

  size_t RingCount() const { return 1 + hole_count; }
  const Ring& RingAt(size_t k) const { return k == 0 ? outer : holes[k - 1]; }
};

// p (doubled coordinates) inside the shape's outer ring and outside each
// hole and its outline: in the parcel's interior.
bool InsideShape(const Shape& s, const P& p);

// Reused from pair to pair, so that its lists are allocated once.
class PairTest {
 public:
  // `widest`: the most corners a ring given to Overlap has.
  explicit PairTest(size_t widest)
      : edges_a_(widest), edges_b_(widest), marks_a_(widest), marks_b_(widest) {}

  // An edge of a ring as the tests read it: its ends as keys (x in the
  // upper 32 bits, y in the lower), its box (stores' units), and the index
  // of its first vertex in the ring. A pair's edges are read once into
  // lists of these, which the tests then go over many times.
  struct Edge {
    uint64_t k0, k1;
    int32_t x0, x1, y0, y1;
    uint32_t k;
  };
  // What the crossing test marks of a listed edge of either ring: its
  // first vertex is a vertex of the other ring, the other ring has the
  // edge too.
  static constexpr uint8_t kVertexOn = 1, kEdgeOn = 2;

  // True when the interiors of a and b meet. `in` is the area their boxes
  // share (doubled coordinates, as P), which must not be empty: only the
  // edges of each ring that meet it can cross or touch the other's rings.
  bool Overlap(const Shape& a, const Shape& b, const Box& in);

 private:
  // A point of the other parcel on edge `edge` of ring `ring` of side
  // `side` (0: a, 1: b).
  struct Cut {
    uint32_t side, ring, edge;
    int64_t along;  // from the edge's first vertex, in x and y together
    TFudeVtxRec at;
  };
  bool Test(const Shape& sa, const Edge* ea, size_t na, const Shape& sb, const Edge* eb,
            size_t nb, const Box& in);
  bool TestWithHoles(const Shape& a, const Shape& b, const Box& in);
  bool SomeBoundaryInside(const Shape& s, const Shape& other, const Box& in);
  bool CrossOrCut(const Edge* ea, size_t na, const Ring& rb, const Edge* eb, size_t nb);
  bool CrossOrCutMarking(const Edge* ea, size_t na, const Edge* eb, size_t nb);
  bool CrossOrCutEdges(const Edge& a, const Edge& b);
  bool Crossing(const Edge& a, const Edge& b);
  static bool Apart(const Edge& a, const Edge& b) {
    return (b.x1 < a.x0) | (b.x0 > a.x1) | (b.y1 < a.y0) | (b.y0 > a.y1);
  }
  void Split(uint32_t side, uint32_t edge, uint64_t at) {
    splits_.push_back({side, side == 0 ? ring_a_ : ring_b_, edge, 0,
                       TFudeVtxRec{static_cast<int32_t>(at >> 32), static_cast<int32_t>(at)}});
  }
  bool SomePieceInside(const Shape& a, const Shape& b, const Box& in);
  bool PieceInside(const Ring& r, const Shape& other, size_t k, size_t end, const Box& in) const;

  std::vector<Edge> edges_a_, edges_b_;
  std::vector<uint8_t> marks_a_, marks_b_;  // of the listed edges (CrossOrCutMarking)
  std::vector<Cut> splits_;
  uint32_t ring_a_ = 0, ring_b_ = 0;  // the rings CrossOrCut is given, for Split
  bool touched_ = false;  // CrossOrCut met two edges with an end in common
};

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_PAIR_TEST_H_
