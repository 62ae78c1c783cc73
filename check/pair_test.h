// The overlap test of two parcels: whether their interiors meet. Parcels
// that share sides or corners, or touch where a corner of one lies on a
// side of the other, do not overlap; parcels whose outlines cross, or one
// of which lies inside the other, do.
#ifndef SIMA2MIF_CHECK_PAIR_TEST_H_
#define SIMA2MIF_CHECK_PAIR_TEST_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "check/exact_geometry.h"
#include "check/ring.h"
#include "core/stores.h"

namespace sima2mif {

// Reused from pair to pair, so that its lists are allocated once.
class PairTest {
 public:
  // `widest`: the most corners a ring given to Overlap has.
  explicit PairTest(size_t widest) : edges_a_(widest), edges_b_(widest) {}

  // True when the interiors of ra and rb meet. `in` is the area their
  // boxes share (doubled coordinates, as P), which must not be empty:
  // only the edges of each ring that meet it can cross or touch the other
  // ring's. la, lb: a point inside each ring when it has one (the label
  // point), for two equal outlines.
  bool Overlap(const Ring& ra, const Ring& rb, const Box& in, const P& la, const P& lb);

 private:
  // A point of the other ring on edge `edge` of ring `side` (0: a, 1: b).
  struct Cut {
    uint32_t side, edge;
    int64_t along;  // from the edge's first vertex, in x and y together
    TFudeVtxRec at;
  };

  bool Test(const Ring& ra, const uint32_t* ea, size_t na, const Ring& rb, const uint32_t* eb,
            size_t nb, const Box& in, const P& la, const P& lb);
  bool CrossOrCut(const Ring& ra, const uint32_t* ea, size_t na, const Ring& rb,
                  const uint32_t* eb, size_t nb);
  // An edge of the outer ring of CrossOrCut, with what each test of it
  // against an edge of the other ring needs.
  struct EdgeA {
    uint32_t k;
    const TFudeVtxRec& a0;
    const TFudeVtxRec& a1;
    uint64_t ka0, ka1;
    int32_t x0, x1, y0, y1;
  };
  bool CrossOrCutEdges(const EdgeA& a, const Ring& rb, uint32_t kb);
  void Split(uint32_t side, uint32_t edge, const TFudeVtxRec& at) {
    splits_.push_back({side, edge, 0, at});
  }
  bool SomePieceInside(const Ring& ra, const Ring& rb, const Box& in);
  bool PieceInside(const Ring& r, const Ring& other, size_t k, size_t end, const Box& in) const;

  std::vector<uint32_t> edges_a_, edges_b_;
  std::vector<Cut> splits_;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_PAIR_TEST_H_
