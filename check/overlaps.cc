#include "check/overlaps.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>

#include "check/exact_geometry.h"
#include "check/pair_test.h"
#include "check/ring.h"
#include "check/ring_grid.h"
#include "check/wording.h"
#include "core/cp932.h"

namespace sima2mif {

namespace {

// The parcels that are areas, with their rings (their live holes too),
// boxes and label points in doubled coordinates.
class LiveRings {
 public:
  LiveRings(const FileParcels& parcels, const RingCorners& corners);

  // The live parcels in ascending order.
  const std::vector<uint32_t>& Live() const { return live_; }
  // The most corners of a ring of theirs.
  size_t Widest() const { return widest_; }
  Shape ShapeOf(uint32_t i) const {
    Shape s{RingOf(i), nullptr, 0, LabelOf(i)};
    if (!hole_start_.empty() && hole_start_[i + 1] > hole_start_[i]) {
      s.holes = &holes_[hole_start_[i]];
      s.hole_count = hole_start_[i + 1] - hole_start_[i];
    }
    return s;
  }
  // The parcel's own box, which holds every vertex of its outer ring (a
  // box larger than the outline's only makes the overlap test look at
  // more edges, never changes its answer).
  Box BoxOf(uint32_t i) const {
    const TFudeRec& r = parcels_.Rec(i);
    return Box{2 * int64_t{r.MinX}, 2 * int64_t{r.MinY}, 2 * int64_t{r.MaxX}, 2 * int64_t{r.MaxY}};
  }

 private:
  Ring RingOf(uint32_t i) const { return Ring{parcels_.Vertices(i), corners_.outer[i], grids_[i].get()}; }
  P LabelOf(uint32_t i) const {
    const TFudeRec& r = parcels_.Rec(i);
    return P{2 * int64_t{r.LabelX}, 2 * int64_t{r.LabelY}};
  }
  void AddHoles(uint32_t i);

  const FileParcels& parcels_;
  const RingCorners& corners_;
  std::vector<std::unique_ptr<RingGrid>> grids_;  // of the outer rings
  std::vector<uint32_t> live_;
  size_t widest_ = 0;
  // The live holes of live parcels, parcel i's from hole_start_[i] to
  // hole_start_[i + 1] (empty when no parcel has a hole), with the grids
  // of those of many corners.
  std::vector<Ring> holes_;
  std::vector<size_t> hole_start_;
  std::vector<std::unique_ptr<RingGrid>> hole_grids_;
};

LiveRings::LiveRings(const FileParcels& parcels, const RingCorners& corners)
    : parcels_(parcels), corners_(corners), grids_(corners.outer.size()) {
  if (!corners.first_hole.empty()) hole_start_.assign(corners.outer.size() + 1, 0);
  for (size_t i = 0; i < corners.outer.size(); ++i) {
    const uint32_t n = corners.outer[i];
    if (n != 0) {
      live_.push_back(static_cast<uint32_t>(i));
      widest_ = std::max<size_t>(widest_, n);
      if (n > kGridCorners) grids_[i] = std::make_unique<RingGrid>(RingOf(static_cast<uint32_t>(i)));
      if (!hole_start_.empty()) AddHoles(static_cast<uint32_t>(i));
    }
    if (!hole_start_.empty()) hole_start_[i + 1] = holes_.size();
  }
  // Only now, when holes_ no longer grows, do the grids find their rings.
  for (size_t k = 0, g = 0; k < holes_.size(); ++k) {
    if (holes_[k].n > kGridCorners) holes_[k].grid = hole_grids_[g++].get();
  }
}

void LiveRings::AddHoles(uint32_t i) {
  for (int32_t h = 0; h < parcels_.HoleCount(i); ++h) {
    const uint32_t n = corners_.Hole(i, h);
    if (n == 0) continue;
    holes_.push_back(Ring{parcels_.Vertices(parcels_.Hole(i, h)), n, nullptr});
    widest_ = std::max<size_t>(widest_, n);
    if (n > kGridCorners) hole_grids_.push_back(std::make_unique<RingGrid>(holes_.back()));
  }
}

// A uniform grid over the live parcels' boxes, cells about as large as
// the average box and no more than about four a parcel; each cell lists
// the parcels whose boxes reach into it, in ascending order.
class BoxGrid {
 public:
  explicit BoxGrid(const LiveRings& rings);

  // fn(a, b, in) for every two live parcels a < b whose boxes share area
  // `in`, once each: in the cell of the common box's lower left corner.
  template <typename Fn>
  void ForEachPair(Fn&& fn) const;

 private:
  void ChooseCells();
  // fn(c) for each cell the box meets.
  template <typename Fn>
  void Cells(const Box& b, Fn&& fn) const {
    for (int64_t y = (b.y0 - all_.y0) / cs_; y <= (b.y1 - all_.y0) / cs_; ++y) {
      for (int64_t x = (b.x0 - all_.x0) / cs_; x <= (b.x1 - all_.x0) / cs_; ++x) {
        fn(static_cast<size_t>(y * nx_ + x));
      }
    }
  }
  void ListMembers();

  const LiveRings& rings_;
  Box all_{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  long double sum_w_ = 0, sum_h_ = 0;
  int64_t cs_ = 1, nx_ = 1, ny_ = 1;
  std::vector<uint32_t> start_;    // of each cell's list in members_
  std::vector<uint32_t> members_;  // positions in rings_.Live()
};

BoxGrid::BoxGrid(const LiveRings& rings) : rings_(rings) {
  for (const uint32_t i : rings.Live()) {
    const Box b = rings.BoxOf(i);
    all_.x0 = std::min(all_.x0, b.x0);
    all_.y0 = std::min(all_.y0, b.y0);
    all_.x1 = std::max(all_.x1, b.x1);
    all_.y1 = std::max(all_.y1, b.y1);
    sum_w_ += static_cast<long double>(b.x1 - b.x0);
    sum_h_ += static_cast<long double>(b.y1 - b.y0);
  }
  ChooseCells();
  ListMembers();
}

void BoxGrid::ChooseCells() {
  const long double nl = static_cast<long double>(rings_.Live().size());
  long double cell = std::max({sum_w_ / nl, sum_h_ / nl, 1.0L});
  // No more cells than about four per parcel.
  const long double span_x = static_cast<long double>(all_.x1 - all_.x0) + 1;
  const long double span_y = static_cast<long double>(all_.y1 - all_.y0) + 1;
  while ((span_x / cell + 1) * (span_y / cell + 1) > 4 * nl + 16) cell *= 1.5L;
  cs_ = static_cast<int64_t>(std::ceil(cell));
  nx_ = (all_.x1 - all_.x0) / cs_ + 1;
  ny_ = (all_.y1 - all_.y0) / cs_ + 1;
}

// A counting sort: start_[c] first counts, then ends, then (filled from
// the last parcel back) begins cell c; each cell lists its parcels in
// ascending order.
void BoxGrid::ListMembers() {
  const std::vector<uint32_t>& live = rings_.Live();
  start_.assign(static_cast<size_t>(nx_ * ny_) + 1, 0);
  for (const uint32_t i : live) Cells(rings_.BoxOf(i), [&](size_t c) { ++start_[c]; });
  for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
  members_.resize(start_.back());
  for (size_t k = live.size(); k-- > 0;) {
    Cells(rings_.BoxOf(live[k]), [&](size_t c) { members_[--start_[c]] = static_cast<uint32_t>(k); });
  }
}

template <typename Fn>
void BoxGrid::ForEachPair(Fn&& fn) const {
  const std::vector<uint32_t>& live = rings_.Live();
  std::vector<Box> cell_boxes;  // of the parcels of one cell
  for (int64_t c = 0; c < nx_ * ny_; ++c) {
    const uint32_t s = start_[static_cast<size_t>(c)], e = start_[static_cast<size_t>(c) + 1];
    if (e - s < 2) continue;
    const int64_t cell_x0 = all_.x0 + c % nx_ * cs_, cell_y0 = all_.y0 + c / nx_ * cs_;
    cell_boxes.clear();
    for (uint32_t u = s; u < e; ++u) cell_boxes.push_back(rings_.BoxOf(live[members_[u]]));
    for (uint32_t u = s; u < e; ++u) {
      const Box& bu = cell_boxes[u - s];
      for (uint32_t w = u + 1; w < e; ++w) {
        const Box& bw = cell_boxes[w - s];
        const Box in{std::max(bu.x0, bw.x0), std::max(bu.y0, bw.y0), std::min(bu.x1, bw.x1),
                     std::min(bu.y1, bw.y1)};
        if (in.x0 >= in.x1 || in.y0 >= in.y1) continue;  // no common area
        // Both boxes reach into this cell, so the common corner lies in it
        // or in one left of or below it, where the pair is looked at.
        if (in.x0 < cell_x0 || in.y0 < cell_y0) continue;
        // members_ ascend within a cell: u's parcel comes first.
        fn(live[members_[u]], live[members_[w]], in);
      }
    }
  }
}

void ReportOverlap(const FileParcels& parcels, uint32_t a, uint32_t b, FileFindings& out) {
  Finding f = parcels.ParcelFinding(b);
  f.line = parcels.Line(b);
  f.line2 = parcels.Line(a);
  f.message = "区画「" + Cp932ToUtf8Lossy(parcels.Name(a)) + "」(" + LineText(f.line2) + ") と重なっています";
  out.Add(FindingKey::kOverlap, std::move(f));
}

}  // namespace

void CheckOverlaps(const FileParcels& parcels, const RingCorners& corners, FileFindings& out) {
  const LiveRings rings(parcels, corners);
  if (rings.Live().size() < 2) return;
  const BoxGrid grid(rings);
  PairTest pair_test(rings.Widest());
  grid.ForEachPair([&](uint32_t a, uint32_t b, const Box& in) {
    if (pair_test.Overlap(rings.ShapeOf(a), rings.ShapeOf(b), in)) {
      ReportOverlap(parcels, a, b, out);
    }
  });
}

}  // namespace sima2mif
