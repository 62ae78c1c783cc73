// Where a large parcel (box_grid.h) can meet the small ones. Its rings are
// followed through the cells of the grid they pass, and the cells wholly
// inside its outer ring are found row by row: a small parcel in none of
// these cells lies where no ring of the large one passes and outside it,
// so the two cannot overlap. In a cell the rings pass, a small parcel
// whose box meets no edge of them lies wholly inside the large one or
// wholly outside, which the winding number of one of its points tells,
// counted through the cells to its right. All this costs about as much as
// the large parcel's outline and the cells inside it, not its box.
#ifndef SIMA2MIF_CHECK_LARGE_PARCELS_H_
#define SIMA2MIF_CHECK_LARGE_PARCELS_H_

#include <cstdint>
#include <vector>

#include "check/box_grid.h"
#include "check/pair_test.h"

namespace sima2mif {

class LargeParcel {
 public:
  // `grid` must outlive this. Reused from one large parcel to the next.
  explicit LargeParcel(const BoxGrid& grid);

  // Takes `s`, a large parcel (doubled coordinates), which must outlive
  // the calls below until the next Take.
  void Take(const Shape& s);

  // The cells its rings pass through (and perhaps a few beside them), and
  // the cells inside its outer ring that they do not pass through.
  const std::vector<int64_t>& Passed() const { return passed_; }
  const std::vector<int64_t>& Inside() const { return inside_; }
  // Some edge of its rings meets the closed box `box`.
  bool EdgeNear(const Box& box) const;
  // p, which lies on no edge of its rings, lies inside its outer ring.
  bool InsideOuter(const P& p) const;

 private:
  // A point where an edge of the outer ring crosses the middle line of row
  // `row`, in column `col`; `dir` +1 upwards, -1 downwards.
  struct Crossing {
    int64_t row, col;
    int dir;
  };
  // Edge `edge` of ring `ring` passes through cell `cell`.
  struct Pass {
    int64_t cell;
    uint32_t ring, edge;
  };
  bool IsPassed(int64_t cell) const { return stamp_[static_cast<size_t>(cell)] == current_; }
  void AddSegment(uint32_t ring, uint32_t edge);
  void AddCrossings(P a, P b);
  void FindInside();
  int RightWinding(int64_t row, int64_t col) const;
  template <typename Fn>
  void ForPasses(int64_t cell, Fn&& fn) const;

  const BoxGrid& grid_;
  const Shape* shape_ = nullptr;
  std::vector<uint32_t> stamp_;  // by cell: current_ when a ring passes it
  uint32_t current_ = 0;
  std::vector<int64_t> passed_, inside_;
  std::vector<Pass> passes_;         // by cell
  std::vector<Crossing> crossings_;  // by row and column
  mutable std::vector<uint32_t> counted_;  // by edge of the outer ring
  mutable uint32_t count_stamp_ = 0;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_LARGE_PARCELS_H_
