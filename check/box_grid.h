// A uniform grid over the boxes of an input's live parcels (doubled
// coordinates, as P), which finds the pairs of parcels whose boxes share
// area. Cells are about as large as the average box, and no more than
// about four a parcel.
//
// Each cell lists the small parcels whose boxes reach into it, in
// ascending order, and each pair of them is looked at once, in the cell of
// its common box's lower left corner. Large parcels (boxes over more than
// kLargeCells cells: a road or a waterway round or across the whole area)
// are listed in no cell, so that k of them do not make k² pairs in every
// cell they cover; large_parcels.h pairs them through the cells their
// outlines pass and the cells inside them.
#ifndef SIMA2MIF_CHECK_BOX_GRID_H_
#define SIMA2MIF_CHECK_BOX_GRID_H_

#include <algorithm>
#include <cstdint>
#include <vector>

#include "check/block_array.h"
#include "check/exact_geometry.h"
#include "check/live_rings.h"

namespace sima2mif {

// A parcel whose box meets more cells than this is large.
constexpr int64_t kLargeCells = 16;

// The area that two boxes share: false when they share none (a line or a
// point is none).
inline bool CommonArea(const Box& a, const Box& b, Box* in) {
  *in = Box{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  return in->x0 < in->x1 && in->y0 < in->y1;
}

// Square cells over boxes (doubled coordinates): about as large as their
// average width or height, and no more than about four a box. Cells are
// numbered row by row from the lower left.
class CellLayout {
 public:
  // Each box the cells are for, then Choose.
  void Measure(const Box& b) {
    all_ = Box{std::min(all_.x0, b.x0), std::min(all_.y0, b.y0), std::max(all_.x1, b.x1),
               std::max(all_.y1, b.y1)};
    sum_w_ += static_cast<long double>(b.x1 - b.x0);
    sum_h_ += static_cast<long double>(b.y1 - b.y0);
    ++boxes_;
  }
  // After one box or more.
  void Choose();

  // The cell of a point of the boxes' span.
  int64_t Col(int64_t x) const { return (x - all_.x0) / cs_; }
  int64_t Row(int64_t y) const { return (y - all_.y0) / cs_; }
  int64_t CellOf(int64_t x, int64_t y) const { return Row(y) * nx_ + Col(x); }
  int64_t Cols() const { return nx_; }
  int64_t Rows() const { return ny_; }
  size_t CellCount() const { return static_cast<size_t>(nx_ * ny_); }
  // The side of a cell, and the lower left corner of column c and row r.
  int64_t Side() const { return cs_; }
  int64_t ColX(int64_t c) const { return all_.x0 + c * cs_; }
  int64_t RowY(int64_t r) const { return all_.y0 + r * cs_; }
  // fn(c) for each cell the box (within the span) meets.
  template <typename Fn>
  void Cells(const Box& b, Fn&& fn) const {
    for (int64_t y = Row(b.y0); y <= Row(b.y1); ++y) {
      for (int64_t x = Col(b.x0); x <= Col(b.x1); ++x) fn(static_cast<size_t>(y * nx_ + x));
    }
  }
  // The box meets more than kLargeCells cells.
  bool IsLarge(const Box& b) const {
    return (Col(b.x1) - Col(b.x0) + 1) * (Row(b.y1) - Row(b.y0) + 1) > kLargeCells;
  }

 private:
  Box all_{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  long double sum_w_ = 0, sum_h_ = 0;
  size_t boxes_ = 0;
  int64_t cs_ = 1, nx_ = 1, ny_ = 1;
};

// Its cells (CellLayout) are chosen for the boxes of all live parcels.
// Pairs are reported in the order of the cell of their common box's lower
// left corner.
class BoxGrid : public CellLayout {
 public:
  // `rings` (and `listed`) must outlive the grid. Only the live parcels i
  // with (*listed)[i] set, or all when `listed` is null, are listed in
  // cells and paired; the cells are chosen for all live parcels, so that
  // pairs come in the same order whichever are listed.
  explicit BoxGrid(const LiveRings& rings, const std::vector<uint8_t>* listed = nullptr);

  // The large parcels, ascending.
  const std::vector<uint32_t>& Large() const { return large_; }
  // fn(i) for each small parcel listed in cell c, ascending.
  template <typename Fn>
  void ForMembers(int64_t c, Fn&& fn) const {
    const std::vector<uint32_t>& live = rings_.Live();
    for (uint32_t u = start_[static_cast<size_t>(c)]; u < start_[static_cast<size_t>(c) + 1]; ++u) {
      fn(live[members_[u]]);
    }
  }
  // fn(a, b, in) for every two small parcels a < b whose boxes share area
  // `in`, once each, in the order of the cell of in's lower left corner,
  // until fn returns false.
  template <typename Fn>
  void ForEachSmallPair(Fn&& fn) const;

 private:
  void ListMembers();

  bool Listed(uint32_t i) const { return listed_ == nullptr || (*listed_)[i] != 0; }

  const LiveRings& rings_;
  const std::vector<uint8_t>* listed_;
  BlockArray<uint32_t> start_;    // of each cell's list in members_
  BlockArray<uint32_t> members_;  // positions in rings_.Live()
  std::vector<uint32_t> large_;
};

template <typename Fn>
void BoxGrid::ForEachSmallPair(Fn&& fn) const {
  const std::vector<uint32_t>& live = rings_.Live();
  std::vector<Box> cell_boxes;  // of the parcels of one cell
  for (int64_t c = 0; c < Cols() * Rows(); ++c) {
    const uint32_t s = start_[static_cast<size_t>(c)], e = start_[static_cast<size_t>(c) + 1];
    if (e - s < 2) continue;
    const int64_t cell_x0 = ColX(c % Cols()), cell_y0 = RowY(c / Cols());
    cell_boxes.clear();
    for (uint32_t u = s; u < e; ++u) cell_boxes.push_back(rings_.BoxOf(live[members_[u]]));
    for (uint32_t u = s; u < e; ++u) {
      for (uint32_t w = u + 1; w < e; ++w) {
        Box in;
        if (!CommonArea(cell_boxes[u - s], cell_boxes[w - s], &in)) continue;
        // Both boxes reach into this cell, so the common corner lies in it
        // or in one left of or below it, where the pair is looked at.
        if (in.x0 < cell_x0 || in.y0 < cell_y0) continue;
        // members_ ascend within a cell: u's parcel comes first.
        if (!fn(live[members_[u]], live[members_[w]], in)) return;
      }
    }
  }
}

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_BOX_GRID_H_
