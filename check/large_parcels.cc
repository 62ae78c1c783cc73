#include "check/large_parcels.h"

#include <algorithm>
#include <utility>

#include "core/compiler.h"

namespace sima2mif {

namespace {

// floor(n / d) and ceil(n / d) for d > 0.
int64_t FloorDiv(Int128 n, Int128 d) {
  Int128 q = n / d;
  if (q * d > n) --q;
  return static_cast<int64_t>(q);
}

int64_t CeilDiv(Int128 n, Int128 d) {
  Int128 q = n / d;
  if (q * d < n) ++q;
  return static_cast<int64_t>(q);
}

// The segment ab meets the closed box: their boxes meet, and the box's
// corners are not all on one side of the line through a and b.
bool SegmentMeetsBox(const P& a, const P& b, const Box& box) {
  if (std::max(a.x, b.x) < box.x0 || std::min(a.x, b.x) > box.x1 || std::max(a.y, b.y) < box.y0 ||
      std::min(a.y, b.y) > box.y1) {
    return false;
  }
  int left = 0, right = 0;
  for (const P& c : {P{box.x0, box.y0}, P{box.x1, box.y0}, P{box.x0, box.y1}, P{box.x1, box.y1}}) {
    const int o = Orient(a, b, c);
    left += o > 0;
    right += o < 0;
  }
  return left < 4 && right < 4;
}

}  // namespace

LargeParcel::LargeParcel(const BoxGrid& grid)
    : grid_(grid), stamp_(static_cast<size_t>(grid.Cols() * grid.Rows()), 0) {}

void LargeParcel::Take(const Shape& s) {
  shape_ = &s;
  if (++current_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    current_ = 1;
  }
  passed_.clear();
  inside_.clear();
  passes_.clear();
  crossings_.clear();
  for (uint32_t k = 0; k < s.RingCount(); ++k) {
    const Ring& r = s.RingAt(k);
    for (uint32_t e = 0; e < r.n; ++e) {
      AddSegment(k, e);
      if (k == 0) AddCrossings(r.At(e), r.At(r.Next(e)));
    }
  }
  std::sort(passes_.begin(), passes_.end(), [](const Pass& a, const Pass& b) { return a.cell < b.cell; });
  FindInside();
}

// The cells edge `edge` of ring `ring` passes through, column by column:
// in each, the rows between the edge's heights at the column's two sides
// (rounded outwards).
void LargeParcel::AddSegment(uint32_t ring, uint32_t edge) {
  const Ring& r = shape_->RingAt(ring);
  P p = r.At(edge), q = r.At(r.Next(edge));
  if (q.x < p.x) std::swap(p, q);
  for (int64_t c = grid_.Col(p.x); c <= grid_.Col(q.x); ++c) {
    int64_t lo = std::min(p.y, q.y), hi = std::max(p.y, q.y);
    if (q.x != p.x) {
      const int64_t xa = std::max(p.x, grid_.ColX(c)), xb = std::min(q.x, grid_.ColX(c + 1));
      const Int128 dx = q.x - p.x, dy = q.y - p.y;
      const Int128 na = Int128{p.y} * dx + (xa - p.x) * dy;
      const Int128 nb = Int128{p.y} * dx + (xb - p.x) * dy;
      lo = std::max(std::min(FloorDiv(na, dx), FloorDiv(nb, dx)), grid_.RowY(0));
      hi = std::max(CeilDiv(na, dx), CeilDiv(nb, dx));
    }
    for (int64_t row = grid_.Row(lo); row <= std::min(grid_.Row(hi), grid_.Rows() - 1); ++row) {
      const int64_t cell = row * grid_.Cols() + c;
      passes_.push_back({cell, ring, edge});
      uint32_t& stamp = stamp_[static_cast<size_t>(cell)];
      if (stamp == current_) continue;
      stamp = current_;
      passed_.push_back(cell);
    }
  }
}

// Where the edge from a to b crosses the middle lines of the rows (a line
// through a's height counts, one through b's does not, as the winding
// number counts).
void LargeParcel::AddCrossings(P a, P b) {
  if (a.y == b.y) return;
  const int dir = b.y > a.y ? 1 : -1;
  if (b.y < a.y) std::swap(a, b);
  const int64_t half = grid_.Side() / 2;
  // Rows whose middle line y = RowY(r) + half lies in [a.y, b.y).
  const int64_t r0 = CeilDiv(a.y - grid_.RowY(0) - half, grid_.Side());
  const int64_t r1 = CeilDiv(b.y - grid_.RowY(0) - half, grid_.Side()) - 1;
  const Int128 dy = b.y - a.y, dx = b.x - a.x;
  for (int64_t r = std::max<int64_t>(r0, 0); r <= std::min(r1, grid_.Rows() - 1); ++r) {
    const int64_t y = grid_.RowY(r) + half;
    // x - ColX(0) = ((a.x - ColX(0)) * dy + (y - a.y) * dx) / dy
    const Int128 n = Int128{a.x - grid_.ColX(0)} * dy + Int128{y - a.y} * dx;
    crossings_.push_back({r, FloorDiv(n, dy * grid_.Side()), dir});
  }
}

// The cells between the crossings of each row where the winding number
// is not zero and no ring passes.
void LargeParcel::FindInside() {
  std::sort(crossings_.begin(), crossings_.end(), [](const Crossing& x, const Crossing& y) {
    return x.row != y.row ? x.row < y.row : x.col < y.col;
  });
  int winding = 0;
  for (size_t k = 0; k < crossings_.size(); ++k) {
    const Crossing& here = crossings_[k];
    winding += here.dir;
    if (k + 1 == crossings_.size() || crossings_[k + 1].row != here.row) {
      winding = 0;  // the row's crossings are done (they sum to zero)
      continue;
    }
    if (winding == 0) continue;
    for (int64_t c = here.col + 1; c < crossings_[k + 1].col; ++c) {
      const int64_t cell = here.row * grid_.Cols() + c;
      if (!IsPassed(cell)) inside_.push_back(cell);
    }
  }
}

template <typename Fn>
void LargeParcel::ForPasses(int64_t cell, Fn&& fn) const {
  auto it = std::lower_bound(passes_.begin(), passes_.end(), cell,
                             [](const Pass& p, int64_t c) { return p.cell < c; });
  for (; it != passes_.end() && it->cell == cell; ++it) fn(*it);
}

bool LargeParcel::EdgeNear(const Box& box) const {
  bool near = false;
  for (int64_t row = grid_.Row(box.y0); row <= grid_.Row(box.y1) && !near; ++row) {
    for (int64_t col = grid_.Col(box.x0); col <= grid_.Col(box.x1) && !near; ++col) {
      const int64_t cell = row * grid_.Cols() + col;
      if (!IsPassed(cell)) continue;
      ForPasses(cell, [&](const Pass& pass) {
        const Ring& r = shape_->RingAt(pass.ring);
        near = near || SegmentMeetsBox(r.At(pass.edge), r.At(r.Next(pass.edge)), box);
      });
    }
  }
  return near;
}

// The winding number of the outer ring to the right of the cells of row
// `row` before column `col`, which no ring passes: minus the crossings of
// the row's middle line to their left (all of the row's sum to zero).
int LargeParcel::RightWinding(int64_t row, int64_t col) const {
  auto it = std::lower_bound(crossings_.begin(), crossings_.end(), row,
                             [](const Crossing& c, int64_t r) { return c.row < r; });
  int left = 0;
  for (; it != crossings_.end() && it->row == row && it->col < col; ++it) left += it->dir;
  return -left;
}

// The ray from p to the right passes the cells of p's row that a ring
// passes, then reaches a cell that none passes, or the grid's end: the
// edges listed in those cells give what the ray crosses up to there, the
// row's crossings what lies beyond.
bool LargeParcel::InsideOuter(const P& p) const {
  const Ring& outer = shape_->outer;
  if (counted_.size() < outer.n) counted_.assign(outer.n, 0);
  if (++count_stamp_ == 0) {
    std::fill(counted_.begin(), counted_.end(), 0);
    count_stamp_ = 1;
  }
  const int64_t row = grid_.Row(p.y);
  int64_t col = grid_.Col(p.x);
  int winding = 0;
  for (; col < grid_.Cols() && IsPassed(row * grid_.Cols() + col); ++col) {
    ForPasses(row * grid_.Cols() + col, [&](const Pass& pass) {
      if (pass.ring != 0 || counted_[pass.edge] == count_stamp_) return;
      counted_[pass.edge] = count_stamp_;
      bool on;
      winding += Winding(outer, pass.edge, p, &on);
    });
  }
  if (col < grid_.Cols()) winding += RightWinding(row, col);
  return winding != 0;
}

}  // namespace sima2mif
