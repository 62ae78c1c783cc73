#include "check/checker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>

#include "core/cp932.h"
#include "geometry/area.h"
#include "geometry/tm.h"

namespace sima2mif {

namespace {

// Kinds of finding, for the cap per kind.
enum Kind : int {
  kEncoding, kSubstituted, kRedefined, kElevation, kDuplicateXY, kOutOfZone, kOpenAtEnd,
  kD00InBlock, kD99Alone, kB01Alone, kFewVertices, kZeroArea, kRepeatedPoint, kSelfCrossing,
  kOverlap, kSameName, kCentre, kOutsideJapan, kNoParcel, kNoSharedPoint, kKindCount
};

constexpr int32_t kMaxPoint = 999999;
// Rings of more corners than this get a grid of their edges for the
// overlap test.
constexpr uint32_t kGridCorners = 64;
// About 300 km, in thousandths of a metre: no plane rectangular zone
// reaches further from its origin.
constexpr int64_t kZoneReach = 300'000'000;

// Points of the geometry tests, in doubled coordinates so that edge
// midpoints are exact.
struct P {
  int64_t x, y;
  bool operator==(const P&) const = default;
};

// Sign of the cross product (b - a) x (c - a), exact.
int Orient(const P& a, const P& b, const P& c) {
  const int64_t dx1 = b.x - a.x, dy1 = b.y - a.y, dx2 = c.x - a.x, dy2 = c.y - a.y;
  constexpr int64_t kSmall = int64_t{1} << 30;
  if (std::max({dx1, dy1, dx2, dy2}) < kSmall && std::min({dx1, dy1, dx2, dy2}) > -kSmall) {
    // Each product below 2^60: 64 bits hold the difference.
    const int64_t d = dx1 * dy2 - dy1 * dx2;
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
  }
  const __int128 d = static_cast<__int128>(dx1) * dy2 - static_cast<__int128>(dy1) * dx2;
  return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

// The interiors of ab and cd cross at one point that is an end of neither.
bool ProperCross(const P& a, const P& b, const P& c, const P& d) {
  const int o1 = Orient(a, b, c), o2 = Orient(a, b, d);
  if (o1 == 0 || o2 == 0 || o1 == o2) return false;
  const int o3 = Orient(c, d, a), o4 = Orient(c, d, b);
  return o3 != 0 && o4 != 0 && o3 != o4;
}

bool OnSegment(const P& a, const P& b, const P& p) {
  return Orient(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
         std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

struct Box {
  int64_t x0, y0, x1, y1;
};

class RingGrid;

// A parcel's outline as the stores hold it, without the closing repeat:
// edge k runs from vertex k to vertex (k + 1) % n. Points are doubled, so
// that edge midpoints are exact. A ring of many corners may have a grid of
// its edges.
struct Ring {
  const TFudeVtxRec* v = nullptr;
  size_t n = 0;
  const RingGrid* grid = nullptr;
  P At(size_t k) const { return P{2 * int64_t{v[k].X}, 2 * int64_t{v[k].Y}}; }
  size_t Next(size_t k) const { return k + 1 == n ? 0 : k + 1; }
};

// What edge k adds to the winding number of p (doubled); *on when p lies
// on it.
int Winding(const Ring& r, size_t k, const P& p, bool* on) {
  const P a = r.At(k);
  const P b = r.At(r.Next(k));
  if (a.y <= p.y) {
    if (b.y > p.y) {
      const int o = Orient(a, b, p);
      *on = o == 0;
      return o > 0 ? 1 : 0;
    }
    *on = b.y == p.y && OnSegment(a, b, p);
    return 0;
  }
  if (b.y <= p.y) {
    const int o = Orient(a, b, p);
    *on = o == 0 && OnSegment(a, b, p);
    return o < 0 ? -1 : 0;
  }
  *on = false;
  return 0;
}

// The edges of a ring of many corners in a uniform grid over its box
// (about one cell an edge), so that the edges near a small box, or to the
// right of a point, are found without reading the whole ring: a road or
// a waterway of thousands of corners beside thousands of lots.
class RingGrid {
 public:
  explicit RingGrid(const Ring& r) : seen_(r.n, 0) {
    int64_t x1 = INT64_MIN, y1 = INT64_MIN;
    ox_ = INT64_MAX;
    oy_ = INT64_MAX;
    for (size_t k = 0; k < r.n; ++k) {
      ox_ = std::min<int64_t>(ox_, r.v[k].X);
      oy_ = std::min<int64_t>(oy_, r.v[k].Y);
      x1 = std::max<int64_t>(x1, r.v[k].X);
      y1 = std::max<int64_t>(y1, r.v[k].Y);
    }
    const long double area =
        static_cast<long double>(x1 - ox_ + 1) * static_cast<long double>(y1 - oy_ + 1);
    side_ = std::max<int64_t>(
        1, static_cast<int64_t>(std::ceil(std::sqrt(area / static_cast<long double>(r.n)))));
    // The cells of edge k's box, as a range.
    const auto cells_of = [&](size_t k, auto&& fn) {
      const TFudeVtxRec& a = r.v[k];
      const TFudeVtxRec& b = r.v[r.Next(k)];
      fn((std::min(a.X, b.X) - ox_) / side_, (std::min(a.Y, b.Y) - oy_) / side_,
         (std::max(a.X, b.X) - ox_) / side_, (std::max(a.Y, b.Y) - oy_) / side_);
    };
    // Long edges across many cells: larger cells, until the edges are
    // listed no more than about eight times each.
    for (;;) {
      int64_t listed = 0;
      for (size_t k = 0; k < r.n; ++k) {
        cells_of(k, [&](int64_t cx0, int64_t cy0, int64_t cx1, int64_t cy1) {
          listed += (cx1 - cx0 + 1) * (cy1 - cy0 + 1);
        });
      }
      if (listed <= 8 * static_cast<int64_t>(r.n) + 64) break;
      side_ *= 2;
    }
    nx_ = (x1 - ox_) / side_ + 1;
    ny_ = (y1 - oy_) / side_ + 1;
    start_.assign(static_cast<size_t>(nx_ * ny_) + 1, 0);
    const auto each_cell = [&](size_t k, auto&& fn) {
      cells_of(k, [&](int64_t cx0, int64_t cy0, int64_t cx1, int64_t cy1) {
        for (int64_t y = cy0; y <= cy1; ++y) {
          for (int64_t x = cx0; x <= cx1; ++x) fn(static_cast<size_t>(y * nx_ + x));
        }
      });
    };
    for (size_t k = 0; k < r.n; ++k) each_cell(k, [&](size_t c) { ++start_[c]; });
    for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    edges_.resize(start_.back());
    for (size_t k = r.n; k-- > 0;) {
      each_cell(k, [&](size_t c) { edges_[--start_[c]] = static_cast<uint32_t>(k); });
    }
  }

  // Calls fn(k) once for each edge listed in a cell that meets the box
  // [x0, x1] x [y0, y1] (stores' units): every edge whose box meets it.
  template <typename Fn>
  void ForEdgesNear(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Fn&& fn) const {
    const int64_t cx0 = std::max<int64_t>(0, Cell(x0 - ox_));
    const int64_t cx1 = std::min(nx_ - 1, Cell(x1 - ox_));
    const int64_t cy0 = std::max<int64_t>(0, Cell(y0 - oy_));
    const int64_t cy1 = std::min(ny_ - 1, Cell(y1 - oy_));
    if (cx0 > cx1 || cy0 > cy1) return;
    if (++stamp_ == 0) {
      std::fill(seen_.begin(), seen_.end(), 0);
      stamp_ = 1;
    }
    for (int64_t y = cy0; y <= cy1; ++y) {
      for (int64_t x = cx0; x <= cx1; ++x) {
        const size_t c = static_cast<size_t>(y * nx_ + x);
        for (uint32_t u = start_[c]; u < start_[c + 1]; ++u) {
          const uint32_t k = edges_[u];
          if (seen_[k] == stamp_) continue;
          seen_[k] = stamp_;
          fn(k);
        }
      }
    }
  }

  // As StrictlyInside below: only the edges that meet the line through p
  // on its right can count or hold p.
  bool StrictlyInside(const Ring& r, const P& p) const {
    int wn = 0;
    bool on = false;
    ForEdgesNear(p.x >> 1, p.y >> 1, INT64_MAX / 4, (p.y + 1) >> 1, [&](size_t k) {
      bool on_edge;
      wn += Winding(r, k, p, &on_edge);
      on = on || on_edge;
    });
    return !on && wn != 0;
  }

 private:
  // The cell of an offset from the grid's corner, rounded down; far
  // offsets are only compared with the grid's ends.
  int64_t Cell(int64_t d) const {
    if (d < 0) return -1;
    return d / side_;
  }

  int64_t ox_, oy_, side_, nx_ = 0, ny_ = 0;
  std::vector<uint32_t> start_, edges_;
  mutable std::vector<uint32_t> seen_;
  mutable uint32_t stamp_ = 0;
};

// p strictly inside the ring, by the non-zero winding rule; a point on the
// outline is not inside.
bool StrictlyInside(const Ring& r, const P& p) {
  if (r.grid) return r.grid->StrictlyInside(r, p);
  int wn = 0;
  for (size_t i = 0; i < r.n; ++i) {
    bool on;
    wn += Winding(r, i, p, &on);
    if (on) return false;
  }
  return wn != 0;
}

bool InBox(const P& p, const Box& box) {
  return p.x >= box.x0 && p.x <= box.x1 && p.y >= box.y0 && p.y <= box.y1;
}

// An edge of a ring for the sweep, its ends in (x, y) order.
struct SweepEdge {
  P l, r;
  size_t index;  // of the edge in the ring
  bool Vertical() const { return l.x == r.x; }
};

// The order of the edges along the sweep line through `at`, an end of an
// edge, just after it (the line is turned a little, so that it meets a
// vertical edge at one point: at `at` while passing it).
class SweepOrder {
 public:
  SweepOrder(const std::vector<SweepEdge>& edges, const P* at) : edges_(edges), at_(at) {}
  bool operator()(uint32_t a, uint32_t b) const {
    const SweepEdge& ea = edges_[a];
    const SweepEdge& eb = edges_[b];
    // Heights at at_->x as fractions num / den (den > 0).
    __int128 na, da, nb, db;
    Height(ea, &na, &da);
    Height(eb, &nb, &db);
    const __int128 lhs = na * db, rhs = nb * da;
    if (lhs != rhs) return lhs < rhs;
    // Through one point: the lower just after it is the one of smaller
    // slope; a vertical edge rises above every other.
    if (ea.Vertical() != eb.Vertical()) return eb.Vertical();
    if (!ea.Vertical()) {
      const __int128 sa = static_cast<__int128>(ea.r.y - ea.l.y) * (eb.r.x - eb.l.x);
      const __int128 sb = static_cast<__int128>(eb.r.y - eb.l.y) * (ea.r.x - ea.l.x);
      if (sa != sb) return sa < sb;
    }
    return ea.index < eb.index;  // along one line
  }

 private:
  void Height(const SweepEdge& e, __int128* num, __int128* den) const {
    if (e.Vertical()) {
      *num = at_->y;
      *den = 1;
      return;
    }
    const int64_t dx = e.r.x - e.l.x;
    *num = static_cast<__int128>(e.l.y) * dx + static_cast<__int128>(e.r.y - e.l.y) * (at_->x - e.l.x);
    *den = dx;
  }

  const std::vector<SweepEdge>& edges_;
  const P* at_;
};

bool SweepSelfCrossing(const Ring& r, size_t* ei, size_t* ej) {
  std::vector<SweepEdge> edges;
  edges.reserve(r.n);
  for (size_t k = 0; k < r.n; ++k) {
    P a = r.At(k), b = r.At(r.Next(k));
    if (a == b) continue;  // a repeated point: no edge to cross
    if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b);
    edges.push_back({a, b, k});
  }
  // Events: the left end of an edge (it enters) and its right end (it
  // leaves), by point; at one point edges leave before others enter.
  struct Event {
    P at;
    bool enters;
    uint32_t edge;
  };
  std::vector<Event> events;
  events.reserve(2 * edges.size());
  for (size_t k = 0; k < edges.size(); ++k) {
    events.push_back({edges[k].l, true, static_cast<uint32_t>(k)});
    events.push_back({edges[k].r, false, static_cast<uint32_t>(k)});
  }
  std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    if (a.at.x != b.at.x) return a.at.x < b.at.x;
    if (a.at.y != b.at.y) return a.at.y < b.at.y;
    return a.enters < b.enters;
  });
  P at{0, 0};
  std::set<uint32_t, SweepOrder> line(SweepOrder(edges, &at));
  std::vector<std::set<uint32_t, SweepOrder>::iterator> where(edges.size(), line.end());
  const auto crossing = [&](uint32_t a, uint32_t b) {
    const SweepEdge& x = edges[a];
    const SweepEdge& y = edges[b];
    if (!ProperCross(x.l, x.r, y.l, y.r)) return false;
    *ei = std::min(x.index, y.index);
    *ej = std::max(x.index, y.index);
    return true;
  };
  for (const Event& e : events) {
    at = e.at;
    if (e.enters) {
      const auto it = line.insert(e.edge).first;
      where[e.edge] = it;
      if (it != line.begin() && crossing(*std::prev(it), e.edge)) return true;
      if (std::next(it) != line.end() && crossing(e.edge, *std::next(it))) return true;
    } else {
      const auto it = where[e.edge];
      const auto next = line.erase(it);
      if (next != line.begin() && next != line.end() && crossing(*std::prev(next), *next)) {
        return true;
      }
    }
  }
  return false;
}

// Finds a proper crossing of two edges of the ring; returns the two edges
// (i < j) or false. Edges that share a vertex never cross properly.
bool FindSelfCrossing(const Ring& r, size_t* ei, size_t* ej) {
  const size_t m = r.n;
  if (m < 4) return false;
  if (m <= 64) {
    // Every pair, in order; the exact test only for edges whose boxes meet.
    int32_t x0[64], x1[64], y0[64], y1[64];
    for (size_t i = 0; i < m; ++i) {
      const TFudeVtxRec& a = r.v[i];
      const TFudeVtxRec& b = r.v[r.Next(i)];
      x0[i] = std::min(a.X, b.X);
      x1[i] = std::max(a.X, b.X);
      y0[i] = std::min(a.Y, b.Y);
      y1[i] = std::max(a.Y, b.Y);
    }
    for (size_t i = 0; i < m; ++i) {
      for (size_t j = i + 2; j < m; ++j) {
        if (x1[j] < x0[i] || x0[j] > x1[i] || y1[j] < y0[i] || y0[j] > y1[i]) continue;
        if (ProperCross(r.At(i), r.At(r.Next(i)), r.At(j), r.At(r.Next(j)))) {
          *ei = i;
          *ej = j;
          return true;
        }
      }
    }
    return false;
  }
  // A sweep over the edges from left to right (Shamos and Hoey): the
  // edges the sweep line meets are kept in their order along it, and only
  // edges that become neighbours in that order are tested. Before the
  // first proper crossing that order never changes (edges that only touch
  // keep their sides), and the first one is between neighbours, so it is
  // found: O(m log m), however the edges lie.
  return SweepSelfCrossing(r, ei, ej);
}

// The overlap test of two parcels whose boxes share the area `in` (doubled
// units, as P): true when their interiors meet. Only the edges of each
// ring that meet `in` can cross or touch the other ring's.
class PairTest {
 public:
  // `widest`: the most corners a ring given to Overlap has.
  explicit PairTest(size_t widest) : edges_a_(widest), edges_b_(widest) {}

  bool Overlap(const Ring& ra, const Ring& rb, const Box& in, const P& la, const P& lb) {
    // In the stores' units (the common box is of doubled even numbers).
    const Box box{in.x0 / 2, in.y0 / 2, in.x1 / 2, in.y1 / 2};
    const size_t na = EdgesIn(ra, box, edges_a_.data());
    const size_t nb = EdgesIn(rb, box, edges_b_.data());
    // The outer loops run over the shorter list; the longer is searched
    // through its ring's grid when it has one.
    if (nb < na) return Test(rb, edges_b_.data(), nb, ra, edges_a_.data(), na, in, lb, la);
    return Test(ra, edges_a_.data(), na, rb, edges_b_.data(), nb, in, la, lb);
  }

 private:
  // The edges among `list` (the n edges of `r` in the pair's common box)
  // that may meet the box [x0, x1] x [y0, y1] (stores' units), each once,
  // and maybe other edges of `r` near it: through the ring's grid when the
  // list is long.
  template <typename Fn>
  static void Near(const Ring& r, const uint32_t* list, size_t n, int64_t x0, int64_t y0,
                   int64_t x1, int64_t y1, Fn&& fn) {
    if (r.grid != nullptr && n > 16) {
      r.grid->ForEdgesNear(x0, y0, x1, y1, fn);
    } else {
      for (size_t j = 0; j < n; ++j) fn(list[j]);
    }
  }

  bool Test(const Ring& ra, const uint32_t* ea, size_t na, const Ring& rb, const uint32_t* eb,
            size_t nb, const Box& in, const P& la, const P& lb) {
    splits_.clear();
    bool crossed = false;
    for (size_t i = 0; i < na && !crossed; ++i) {
      const TFudeVtxRec& a0 = ra.v[ea[i]];
      const TFudeVtxRec& a1 = ra.v[ra.Next(ea[i])];
      const uint64_t ka0 = Key(a0), ka1 = Key(a1);
      const int32_t x0 = std::min(a0.X, a1.X), x1 = std::max(a0.X, a1.X);
      const int32_t y0 = std::min(a0.Y, a1.Y), y1 = std::max(a0.Y, a1.Y);
      Near(rb, eb, nb, x0, y0, x1, y1, [&](uint32_t kb) {
        if (crossed) return;
        const TFudeVtxRec& b0 = rb.v[kb];
        const TFudeVtxRec& b1 = rb.v[rb.Next(kb)];
        const uint64_t kb0 = Key(b0), kb1 = Key(b1);
        // Edges with an end in common cannot cross properly. Where one runs
        // on along the other, the far end of the shorter lies on the
        // longer, and the other edge at that end, which shares no end with
        // the longer, finds it below.
        if (kb0 == ka0 || kb0 == ka1 || kb1 == ka0 || kb1 == ka1) return;
        // Edges apart in x or y cannot meet.
        if (std::max(b0.X, b1.X) < x0 || std::min(b0.X, b1.X) > x1 ||
            std::max(b0.Y, b1.Y) < y0 || std::min(b0.Y, b1.Y) > y1) {
          return;
        }
        const int o1 = Orient(Plain(a0), Plain(a1), Plain(b0));
        const int o2 = Orient(Plain(a0), Plain(a1), Plain(b1));
        if (o1 != 0 && o1 == o2) return;
        const int o3 = Orient(Plain(b0), Plain(b1), Plain(a0));
        const int o4 = Orient(Plain(b0), Plain(b1), Plain(a1));
        if (o1 != 0 && o2 != 0 && o3 != 0 && o4 != 0 && o3 != o4) {
          crossed = true;  // a proper crossing
          return;
        }
        // An end of one on the other (no end is shared here).
        if (o1 == 0 && Within(a0, a1, b0)) Split(0, ea[i], b0);
        if (o2 == 0 && Within(a0, a1, b1)) Split(0, ea[i], b1);
        if (o3 == 0 && Within(b0, b1, a0)) Split(1, kb, a0);
        if (o4 == 0 && Within(b0, b1, a1)) Split(1, kb, a1);
      });
    }
    if (crossed) return true;
    // No crossing: the outlines only touch, or one lies inside the other.
    // A vertex or edge midpoint of one strictly inside the other tells. A
    // point that is a vertex of the other, or the midpoint of an edge both
    // have, lies on the other's outline and is not inside it: those points
    // (the shared boundary of neighbours) need no winding number.
    if (SomeInside(ra, ea, na, rb, eb, nb, in) || SomeInside(rb, eb, nb, ra, ea, na, in)) {
      return true;
    }
    // Where a vertex of one lies on an edge of the other, that edge is
    // looked at piece by piece: between such points a piece lies wholly
    // inside the other parcel, wholly outside, or on its outline, so its
    // midpoint tells. (Two outlines can overlap with every vertex and
    // every whole edge's midpoint on or outside the other.)
    if (!splits_.empty() && SomePieceInside(ra, rb, in)) return true;
    // Equal outlines: an inside point of one (its label point, when that
    // is inside it) is inside the other.
    return (InBox(la, in) && StrictlyInside(rb, la) && StrictlyInside(ra, la)) ||
           (InBox(lb, in) && StrictlyInside(ra, lb) && StrictlyInside(rb, lb));
  }

  // A vertex as one number, for equality.
  static uint64_t Key(const TFudeVtxRec& v) {
    return uint64_t{static_cast<uint32_t>(v.X)} << 32 | static_cast<uint32_t>(v.Y);
  }
  static P Plain(const TFudeVtxRec& v) { return P{v.X, v.Y}; }

  // r, on the line through p and q, lies strictly between them.
  static bool Within(const TFudeVtxRec& p, const TFudeVtxRec& q, const TFudeVtxRec& r) {
    return Key(r) != Key(p) && Key(r) != Key(q) && std::min(p.X, q.X) <= r.X &&
           r.X <= std::max(p.X, q.X) && std::min(p.Y, q.Y) <= r.Y && r.Y <= std::max(p.Y, q.Y);
  }

  // A point of the other ring on edge `edge` of ring `side` (0: a, 1: b).
  struct Cut {
    uint32_t side, edge;
    int64_t along;  // from the edge's first vertex, in x and y together
    TFudeVtxRec at;
  };
  void Split(uint32_t side, uint32_t edge, const TFudeVtxRec& at) {
    splits_.push_back({side, edge, 0, at});
  }

  // A piece of a cut edge of one ring, between its ends and the cuts,
  // whose midpoint lies in `in` and strictly inside the other ring.
  bool SomePieceInside(const Ring& ra, const Ring& rb, const Box& in) {
    for (Cut& c : splits_) {
      const TFudeVtxRec& v = (c.side == 0 ? ra : rb).v[c.edge];
      c.along = std::llabs(int64_t{c.at.X} - v.X) + std::llabs(int64_t{c.at.Y} - v.Y);
    }
    std::sort(splits_.begin(), splits_.end(), [](const Cut& x, const Cut& y) {
      if (x.side != y.side) return x.side < y.side;
      if (x.edge != y.edge) return x.edge < y.edge;
      return x.along < y.along;
    });
    for (size_t k = 0; k < splits_.size();) {
      const Cut& first = splits_[k];
      const Ring& r = first.side == 0 ? ra : rb;
      const Ring& other = first.side == 0 ? rb : ra;
      TFudeVtxRec from = r.v[first.edge];
      size_t end = k;
      while (end < splits_.size() && splits_[end].side == first.side &&
             splits_[end].edge == first.edge) {
        ++end;
      }
      // The pieces from the edge's first vertex through each cut to its
      // last.
      for (size_t m = k; m <= end; ++m) {
        const TFudeVtxRec& to = m < end ? splits_[m].at : r.v[r.Next(first.edge)];
        if (Key(to) == Key(from)) continue;
        const P mid{int64_t{from.X} + to.X, int64_t{from.Y} + to.Y};
        if (InBox(mid, in) && StrictlyInside(other, mid)) return true;
        from = to;
      }
      k = end;
    }
    return false;
  }

  // The edges of `r` that meet `box` (stores' units), by the index of
  // their first vertex, into `out`; returns how many.
  static size_t EdgesIn(const Ring& r, const Box& box, uint32_t* out) {
    size_t count = 0;
    const auto take = [&](size_t k) {
      const TFudeVtxRec& a = r.v[k];
      const TFudeVtxRec& b = r.v[r.Next(k)];
      if (std::max(a.X, b.X) >= box.x0 && std::min(a.X, b.X) <= box.x1 &&
          std::max(a.Y, b.Y) >= box.y0 && std::min(a.Y, b.Y) <= box.y1) {
        out[count++] = static_cast<uint32_t>(k);
      }
    };
    if (r.grid) {
      r.grid->ForEdgesNear(box.x0, box.y0, box.x1, box.y1, take);
    } else {
      for (size_t k = 0; k < r.n; ++k) take(k);
    }
    return count;
  }

  // Some first vertex or midpoint of the listed edges of `r` lies in `in`
  // and strictly inside `other`, whose listed edges are `oe`.
  static bool SomeInside(const Ring& r, const uint32_t* e, size_t n, const Ring& other,
                         const uint32_t* oe, size_t on, const Box& in) {
    for (size_t i = 0; i < n; ++i) {
      const TFudeVtxRec& a = r.v[e[i]];
      const TFudeVtxRec& b = r.v[r.Next(e[i])];
      const P pa = r.At(e[i]);
      if (InBox(pa, in)) {
        const uint64_t k = Key(a);
        bool on_outline = false;
        Near(other, oe, on, a.X, a.Y, a.X, a.Y, [&](uint32_t j) {
          on_outline = on_outline || Key(other.v[j]) == k || Key(other.v[other.Next(j)]) == k;
        });
        if (!on_outline && StrictlyInside(other, pa)) return true;
      }
      const P mid{int64_t{a.X} + b.X, int64_t{a.Y} + b.Y};
      if (InBox(mid, in)) {
        const uint64_t ka = Key(a), kb = Key(b);
        bool on_outline = false;
        Near(other, oe, on, mid.x >> 1, mid.y >> 1, (mid.x + 1) >> 1, (mid.y + 1) >> 1,
             [&](uint32_t j) {
               const uint64_t k0 = Key(other.v[j]), k1 = Key(other.v[other.Next(j)]);
               on_outline = on_outline || (k0 == ka && k1 == kb) || (k0 == kb && k1 == ka);
             });
        if (!on_outline && StrictlyInside(other, mid)) return true;
      }
    }
    return false;
  }

  std::vector<uint32_t> edges_a_, edges_b_;
  std::vector<Cut> splits_;
};

std::string PointSubject(int32_t number, std::string_view name) {
  std::string s = std::to_string(number);
  if (!name.empty()) {
    s += ' ';
    s.append(name.data(), name.size());
  }
  return s;
}

std::string Coord3(int64_t v) {
  char buf[32];
  const uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::snprintf(buf, sizeof buf, "%s%llu.%03llu", v < 0 ? "-" : "",
                static_cast<unsigned long long>(m / 1000), static_cast<unsigned long long>(m % 1000));
  return buf;
}

std::string Line(int64_t l) { return "行 " + std::to_string(l); }

}  // namespace

// What the checker gathers while one file is read.
struct Checker::FileState {
  // A point as the file finally defines it, with the line of that A01;
  // its coordinates are in its store.
  struct Final {
    int32_t number;
    uint32_t line;
  };
  // Vertices from `vertex` on (counted from first_vtx) were read from
  // consecutive lines, starting at `line`: a parcel's B01 lines and its
  // D99 usually follow one another, so a run per parcel gives every
  // vertex's line.
  struct LineRun {
    uint32_t vertex, line;
  };
  struct Block {
    uint32_t d00_line = 0;
    uint32_t d99_line = 0;
    int32_t parcel = 0;  // FudeStore index, 0 when it made none
  };

  FileState() : last_parcel(static_cast<int32_t*>(std::calloc(kMaxPoint + 1, sizeof(int32_t)))) {
    if (!last_parcel) throw std::bad_alloc();
  }
  ~FileState() { std::free(last_parcel); }
  // Once the file has ended: the table has done its work.
  void DropLastParcel() {
    std::free(last_parcel);
    last_parcel = nullptr;
  }
  FileState(const FileState&) = delete;
  FileState& operator=(const FileState&) = delete;

  // Vertex k (counted from first_vtx) was read at `line`; k ascends.
  void SetVertexLine(uint32_t k, int64_t line) {
    const uint32_t l = static_cast<uint32_t>(line);
    if (line_runs.empty() || k != next_vertex || l != next_line) line_runs.push_back({k, l});
    next_vertex = k + 1;
    next_line = l + 1;
  }
  // The line of vertex k, 0 when none was set.
  int64_t VertexLine(uint32_t k) const {
    auto it = std::upper_bound(line_runs.begin(), line_runs.end(), k,
                               [](uint32_t v, const LineRun& r) { return v < r.vertex; });
    if (it == line_runs.begin() || k >= next_vertex) return 0;
    --it;
    return int64_t{it->line} + (k - it->vertex);
  }

  int32_t index = 0;  // in files_
  std::string path;
  // calloc: only the pages of the point numbers the file uses are touched,
  // and none once a shared point is found. Null once the file has ended.
  int32_t* last_parcel;   // the last parcel each number was a vertex of
  bool shared = false;    // some point is a vertex of two parcels
  // The final points, control [0] and boundary [1], each in ascending
  // number; the store indexes of each kind follow one another from
  // first_ref.
  std::vector<Final> finals[2];
  int32_t first_ref[2] = {0, 0};
  int32_t first_vtx = 0;  // FudeVtxStore index of the file's first vertex
  std::vector<LineRun> line_runs;  // ascending vertex
  uint32_t next_vertex = 0, next_line = 0;
  std::vector<Block> blocks;
  std::string block_name;  // of the last D00
  bool in_block = false;
  int32_t first_fude = 0;  // FudeStore index of the file's first parcel
  int32_t last_fude = 0;   // and of its last, once it has ended
  int32_t counts[kKindCount] = {};
};

Checker::Checker(const SurveyStores& stores, std::string coordsys_params)
    : stores_(stores), coordsys_params_(std::move(coordsys_params)) {}

Checker::~Checker() = default;

void Checker::BeginFile(const std::string& path) {
  file_ = std::make_unique<FileState>();
  file_->index = static_cast<int32_t>(files_.size());
  file_->path = path;
  files_.push_back(path);
  file_->first_vtx = stores_.fude_vtx.Count() + 1;
  file_->first_fude = stores_.fude.FudeCount() + 1;
  if (first_fude_ == 0) first_fude_ = file_->first_fude;
  // Parcels of a failed earlier file were rolled back: forget their sources.
  sources_.resize(static_cast<size_t>(file_->first_fude - first_fude_));
}

void Checker::Add(int kind, Finding f) {
  FileState& fs = *file_;
  int32_t& n = fs.counts[kind];
  ++n;
  if (n > kMaxPerKind) return;
  f.file = fs.path;
  if (f.kind == FindingKind::kWarning) {
    ++warnings_;
  } else {
    ++infos_;
  }
  findings_.push_back(std::move(f));
  finding_file_.push_back(fs.index);
}

void Checker::OnEncoding(int64_t line, SimaEncoding encoding) {
  Finding f;
  f.kind = FindingKind::kInfo;
  f.line = 0;
  (void)line;
  f.message = std::string("文字コード ") + EncodingName(encoding) + " として読みました";
  Add(kEncoding, std::move(f));
}

void Checker::OnSubstituted(int64_t line, std::string_view name) {
  Finding f;
  f.line = line;
  f.subject = std::string(name);
  f.message = "CP932 で表せない文字を「〓」に置き換えました";
  Add(kSubstituted, std::move(f));
}

void Checker::OnPoint(const PointLine& p) {
  if (p.redefined && (p.x != p.before_x || p.y != p.before_y || p.name != p.before_name)) {
    Finding f;
    f.line = p.line;
    f.line2 = p.before_line;
    f.subject = PointSubject(p.number, p.name);
    f.message = "点番号 " + std::to_string(p.number) + " が " + Line(f.line2) +
                " と異なる" + (p.x != p.before_x || p.y != p.before_y ? "座標" : "名前") +
                "で再定義されています (後の定義が使われます)";
    f.place = FindingPlace::kPoint;
    f.x = p.x;
    f.y = p.y;
    Add(kRedefined, std::move(f));
  }
  if (p.elevation_out_of_range) {
    Finding f;
    f.line = p.line;
    f.subject = PointSubject(p.number, p.name);
    f.message = "標高が範囲外です (0 として扱います)";
    f.place = FindingPlace::kPoint;
    f.x = p.x;
    f.y = p.y;
    Add(kElevation, std::move(f));
  }
}

void Checker::OnFinalPoint(int32_t number, int32_t /*x*/, int32_t /*y*/, bool boundary,
                           int32_t store_index, int64_t line) {
  std::vector<FileState::Final>& finals = file_->finals[boundary];
  if (finals.empty()) file_->first_ref[boundary] = store_index;
  finals.push_back({number, static_cast<uint32_t>(line)});
}

void Checker::OnBegin(uint64_t file_bytes) {
  // Room for what a file of this size may hold (a SIMA line takes 16 bytes
  // or more), so that the arrays are not copied as they grow; room never
  // written takes no memory.
  FileState& fs = *file_;
  const size_t lines = static_cast<size_t>(std::min<uint64_t>(file_bytes / 16, 1u << 26));
  fs.finals[0].reserve(std::min<size_t>(lines, kMaxPoint));
  fs.finals[1].reserve(std::min<size_t>(lines, kMaxPoint));
  fs.blocks.reserve(lines / 4);
  fs.line_runs.reserve(lines / 4);
}

void Checker::OnBlockStart(int64_t line, std::string_view name, int32_t /*type*/) {
  FileState& fs = *file_;
  if (fs.in_block) {
    const FileState::Block& open = fs.blocks.back();
    Finding f;
    f.line = line;
    f.line2 = open.d00_line;
    f.subject = fs.block_name;
    f.message = "区画 (" + Line(open.d00_line) +
                " の D00) が D99 で閉じられないまま、次の D00 が始まっています";
    if (open.parcel) {
      f.place = FindingPlace::kParcel;
      f.fude_index = open.parcel;
    }
    Add(kD00InBlock, std::move(f));
  }
  FileState::Block b;
  b.d00_line = static_cast<uint32_t>(line);
  fs.blocks.push_back(b);
  fs.block_name.assign(name.data(), name.size());
  fs.in_block = true;
}

void Checker::OnVertex(int64_t line, int32_t number, int32_t parcel, int32_t vertex,
                       bool in_block) {
  FileState& fs = *file_;
  if (!in_block) {
    Finding f;
    f.line = line;
    f.subject = std::to_string(number);
    f.message = parcel ? "B01 が D00 と D99 の間にありません (直前の区画の頂点に加えられます)"
                       : "B01 が D00 と D99 の間にありません";
    Add(kB01Alone, std::move(f));
  }
  if (parcel == 0) return;
  if (!fs.blocks.empty() && fs.blocks.back().parcel == 0 && in_block) fs.blocks.back().parcel = parcel;
  if (!fs.shared) {
    int32_t& last = fs.last_parcel[number];
    if (last != 0 && last != parcel) fs.shared = true;
    last = parcel;
  }
  fs.SetVertexLine(static_cast<uint32_t>(vertex - fs.first_vtx), line);
}

void Checker::OnBlockEnd(int64_t line, int32_t parcel, bool in_block) {
  FileState& fs = *file_;
  if (!in_block) {
    Finding f;
    f.line = line;
    f.message = "D99 に対応する D00 がありません";
    Add(kD99Alone, std::move(f));
  } else {
    fs.blocks.back().d99_line = static_cast<uint32_t>(line);
    fs.in_block = false;
  }
  if (parcel != 0) {
    // The closing vertex the reader appended: the first one again.
    const TFudeRec& r = stores_.fude.Get(parcel);
    fs.SetVertexLine(static_cast<uint32_t>(r.FirstVtx + r.VtxCount - 1 - fs.first_vtx), line);
  }
}

void Checker::OnEnd(int64_t lines) {
  (void)lines;
  FileState& fs = *file_;
  if (fs.in_block) {
    const FileState::Block& open = fs.blocks.back();
    Finding f;
    f.line = open.d00_line;
    f.subject = fs.block_name;
    f.message = "区画が D99 で閉じられないままファイルが終わっています";
    if (open.parcel) {
      f.place = FindingPlace::kParcel;
      f.fude_index = open.parcel;
    }
    Add(kOpenAtEnd, std::move(f));
  }
  fs.last_fude = stores_.fude.FudeCount();
  fs.DropLastParcel();
  // Where each parcel came from (the area list needs no check).
  sources_.reserve(static_cast<size_t>(fs.last_fude - first_fude_ + 1));
  for (int32_t p = fs.first_fude; p <= fs.last_fude; ++p) {
    sources_.push_back({fs.index, 0, stores_.fude.Get(p).VtxCount});
  }
  for (const FileState::Block& b : fs.blocks) {
    if (b.parcel < fs.first_fude || b.parcel > fs.last_fude) continue;
    const int32_t n = stores_.fude.Get(b.parcel).VtxCount;
    sources_[static_cast<size_t>(b.parcel - first_fude_)] = {
        fs.index, b.d00_line, b.d99_line != 0 && n > 0 ? n - 1 : n};
  }
  ended_.push_back(std::move(file_));
}

void Checker::Finish() {
  for (std::unique_ptr<FileState>& ended : ended_) {
    file_ = std::move(ended);
    CheckPoints();
    CheckParcels();
    CapKinds();
    file_.reset();
  }
  ended_.clear();
}

void Checker::CapKinds() {
  FileState& fs = *file_;
  for (int k = 0; k < kKindCount; ++k) {
    const int32_t over = fs.counts[k] - kMaxPerKind;
    if (over > 0) {
      Finding f;
      f.kind = FindingKind::kInfo;
      f.message = "同じ種類の指摘がほかに " + std::to_string(over) + " 件あります (省略しました)";
      fs.counts[k] = 0;
      Add(kKindCount - 1, std::move(f));
    }
  }
}

void Checker::CheckPoints() {
  FileState& fs = *file_;
  // A final point by code: its position in its list times two, plus one
  // for a boundary point.
  const auto at = [&](uint32_t code) -> const FileState::Final& {
    return fs.finals[code & 1][code >> 1];
  };
  const auto ref = [&](uint32_t code) {
    return fs.first_ref[code & 1] + static_cast<int32_t>(code >> 1);
  };
  struct XY {
    int32_t x, y;
  };
  const auto xy = [&](uint32_t code) {
    if (code & 1) {
      const TFTenRec& r = stores_.ften.Records().At(ref(code));
      return XY{r.X, r.Y};
    }
    const TZTenRec& r = stores_.zten.Records().At(ref(code));
    return XY{r.X, r.Y};
  };
  const auto subject = [&](uint32_t code) {
    std::string_view name = (code & 1) ? stores_.ften.FTenNameView(stores_.ften.Records().At(ref(code)))
                                       : stores_.zten.ZTenNameView(stores_.zten.Records().At(ref(code)));
    return PointSubject(at(code).number, name);
  };
  const size_t points = fs.finals[0].size() + fs.finals[1].size();

  // The codes in ascending number, both kinds together.
  const auto each_by_number = [&](auto&& fn) {
    for (size_t i0 = 0, i1 = 0; i0 + i1 < points;) {
      const bool boundary = i0 == fs.finals[0].size() ||
                            (i1 < fs.finals[1].size() && fs.finals[1][i1].number < fs.finals[0][i0].number);
      fn(boundary ? static_cast<uint32_t>(2 * i1++ + 1) : static_cast<uint32_t>(2 * i0++));
    }
  };
  // Identical coordinates: a map of hashes of the coordinates, eight or
  // more slots a point of two bits each, marks the hashes seen once and
  // those seen again; only the points whose hash was seen again (equal
  // points, and the few that share a hash by chance) are sorted by (x, y,
  // number). Were the hash ever to make every point a candidate, the sort
  // keeps the whole O(n log n). (A sort of all points, or buckets of them,
  // costs more: random access to arrays of megabytes.) The map is made of
  // blocks of 512 slots (128 bytes), one block for each square of about
  // 33 m, so that points of nearby numbers, which lie near each other,
  // mostly meet blocks in the cache.
  int bits = 16;
  while (bits < 40 && (size_t{1} << bits) < 8 * points) ++bits;
  const auto hash = [bits](const XY& p) {
    const uint64_t key = (uint64_t{static_cast<uint32_t>(p.x)} << 32) | static_cast<uint32_t>(p.y);
    const uint64_t cell =
        (uint64_t{static_cast<uint32_t>(p.x) >> 15} << 32) | (static_cast<uint32_t>(p.y) >> 15);
    const size_t block = static_cast<size_t>((cell * 0x9E3779B97F4A7C15u) >> (64 - (bits - 9)));
    return block << 9 | static_cast<size_t>((key * 0xD6E8FEB86659FD93u) >> 55);
  };
  std::vector<uint64_t> slots((size_t{1} << bits) / 32, 0);

  int64_t min_x = INT64_MAX, min_y = INT64_MAX, max_x = INT64_MIN, max_y = INT64_MIN;
  each_by_number([&](uint32_t code) {
    const XY p = xy(code);
    const size_t h = hash(p);
    uint64_t& word = slots[h / 32];
    const uint64_t seen = uint64_t{1} << (2 * (h % 32));
    word |= (word & seen) << 1 | seen;  // the upper bit: seen again
    min_x = std::min<int64_t>(min_x, p.x);
    min_y = std::min<int64_t>(min_y, p.y);
    max_x = std::max<int64_t>(max_x, p.x);
    max_y = std::max<int64_t>(max_y, p.y);
    if (std::llabs(p.x) > kZoneReach || std::llabs(p.y) > kZoneReach) {
      Finding f;
      f.line = at(code).line;
      f.subject = subject(code);
      f.message = "座標が平面直角座標系の原点から 300 km 以上離れています (X=" + Coord3(p.y) +
                  ", Y=" + Coord3(p.x) + ")";
      f.place = FindingPlace::kPoint;
      f.x = p.x;
      f.y = p.y;
      Add(kOutOfZone, std::move(f));
    }
  });

  // After sorting, a group of equal points starts with its lowest number;
  // each point after the first of its group is named with the first, in
  // the order of (x, y, number).
  {
    struct Candidate {
      int32_t x, y, number;
      uint32_t code;
    };
    std::vector<Candidate> candidates;
    each_by_number([&](uint32_t code) {
      const XY p = xy(code);
      const size_t h = hash(p);
      if (slots[h / 32] & (uint64_t{2} << (2 * (h % 32)))) {
        candidates.push_back({p.x, p.y, at(code).number, code});
      }
    });
    std::vector<uint64_t>().swap(slots);
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
      if (a.x != b.x) return a.x < b.x;
      if (a.y != b.y) return a.y < b.y;
      return a.number < b.number;
    });
    for (size_t i = 1, head = 0; i < candidates.size(); ++i) {
      const Candidate& c = candidates[i];
      const Candidate& first = candidates[head];
      if (c.x != first.x || c.y != first.y) {
        head = i;
        continue;
      }
      Finding f;
      f.line = at(c.code).line;
      f.line2 = at(first.code).line;
      f.subject = subject(c.code);
      f.message = "点番号 " + std::to_string(first.number) + " (" + Line(f.line2) + ") と同じ座標です";
      f.place = FindingPlace::kPoint;
      f.x = c.x;
      f.y = c.y;
      Add(kDuplicateXY, std::move(f));
    }
  }

  TmParams tm;
  bool tokyo = false;
  if (points > 0 && ParseTmCoordSys(coordsys_params_, &tm, &tokyo)) {
    // The middle of the points' box; store X is easting, Y northing.
    const double e = static_cast<double>(min_x + (max_x - min_x) / 2) / 1000.0;
    const double n = static_cast<double>(min_y + (max_y - min_y) / 2) / 1000.0;
    double lat, lon;
    InverseTm(tm, e, n, &lat, &lon);
    char buf[160];
    std::snprintf(buf, sizeof buf, "データの中心 (X=%.3f, Y=%.3f) は北緯 %.6f°、東経 %.6f° です%s", n,
                  e, lat, lon, tokyo ? " (日本測地系)" : "");
    Finding f;
    f.kind = FindingKind::kInfo;
    f.message = buf;
    f.place = FindingPlace::kPoint;
    f.x = static_cast<int32_t>(min_x + (max_x - min_x) / 2);
    f.y = static_cast<int32_t>(min_y + (max_y - min_y) / 2);
    Finding w = f;
    Add(kCentre, std::move(f));
    if (!(lat >= 20 && lat <= 46 && lon >= 122 && lon <= 154)) {
      w.kind = FindingKind::kWarning;
      w.message = "データの中心が日本の外に落ちます (座標系の選択、または X と Y の取り違えを確認してください)";
      Add(kOutsideJapan, std::move(w));
    }
  }

  const int32_t parcels = fs.last_fude - fs.first_fude + 1;
  if (points > 0 && fs.blocks.empty()) {
    Finding f;
    f.kind = FindingKind::kInfo;
    f.message = "点はありますが、区画 (D00～D99) がありません";
    Add(kNoParcel, std::move(f));
  } else if (parcels >= 2 && !fs.shared) {
    Finding f;
    f.kind = FindingKind::kInfo;
    f.message = "どの筆界点も二つ以上の筆に共有されていません";
    Add(kNoSharedPoint, std::move(f));
  }
  for (auto& list : fs.finals) std::vector<FileState::Final>().swap(list);
}

void Checker::CheckParcels() {
  FileState& fs = *file_;
  const int32_t first = fs.first_fude;
  const int32_t last = fs.last_fude;
  const size_t count = last >= first ? static_cast<size_t>(last - first + 1) : 0;

  // The block of each parcel.
  std::vector<const FileState::Block*> block_of(count, nullptr);
  for (const FileState::Block& b : fs.blocks) {
    if (b.parcel >= first && b.parcel <= last) block_of[static_cast<size_t>(b.parcel - first)] = &b;
  }
  const auto d00 = [&](size_t i) -> int64_t { return block_of[i] ? block_of[i]->d00_line : 0; };
  const auto vline = [&](int32_t vtx) { return fs.VertexLine(static_cast<uint32_t>(vtx - fs.first_vtx)); };
  const auto name_of = [&](size_t i) {
    return stores_.fude.FudeNameView(stores_.fude.Get(first + static_cast<int32_t>(i)));
  };
  const auto parcel_finding = [&](size_t i) {
    Finding f;
    f.subject = std::string(name_of(i));
    f.place = FindingPlace::kParcel;
    f.fude_index = first + static_cast<int32_t>(i);
    return f;
  };

  // The parcels that are areas, for the overlap test, and the corners of
  // each (0 for the others).
  std::vector<uint32_t> live;
  std::vector<uint32_t> shape(count, 0);
  for (size_t i = 0; i < count; ++i) {
    const int32_t p = first + static_cast<int32_t>(i);
    const TFudeRec& r = stores_.fude.Get(p);
    const bool closed = block_of[i] && block_of[i]->d99_line != 0;
    int32_t n = r.VtxCount;
    if (n <= 0) continue;
    const TFudeVtxRec* v = &stores_.fude_vtx.Get(r.FirstVtx);
    if (closed) --n;  // the reader's copy of the first vertex
    // A writer's own repeat of the first point before D99 is harmless.
    if (n > 1 && v[n - 1].X == v[0].X && v[n - 1].Y == v[0].Y) --n;
    for (int32_t k = 1; k < n; ++k) {
      if (v[k].X != v[k - 1].X || v[k].Y != v[k - 1].Y) continue;
      Finding f = parcel_finding(i);
      f.line = vline(r.FirstVtx + k);
      f.line2 = vline(r.FirstVtx + k - 1);
      f.message = "同じ位置の点が続いています (" + Line(f.line2) + " と " + Line(f.line) + ")";
      Add(kRepeatedPoint, std::move(f));
    }
    if (RingTwiceArea(v, n) == 0) {
      // Fewer than three distinct corners, or all on one line.
      std::vector<std::pair<int32_t, int32_t>> corners;
      for (int32_t k = 0; k < n; ++k) corners.emplace_back(v[k].X, v[k].Y);
      std::sort(corners.begin(), corners.end());
      const size_t distinct =
          static_cast<size_t>(std::unique(corners.begin(), corners.end()) - corners.begin());
      Finding f = parcel_finding(i);
      f.line = d00(i);
      f.message = distinct < 3 ? "区画の異なる頂点が 3 点未満です (" + std::to_string(distinct) + " 点)"
                               : std::string("区画の面積が 0 です");
      Add(distinct < 3 ? kFewVertices : kZeroArea, std::move(f));
      continue;
    }
    const Ring ring{v, static_cast<size_t>(n)};
    size_t ei, ej;
    if (FindSelfCrossing(ring, &ei, &ej)) {
      const auto vl = [&](size_t k) { return vline(r.FirstVtx + static_cast<int32_t>(k)); };
      Finding f = parcel_finding(i);
      f.line = vl(ei);
      f.line2 = vl(ej);
      f.message = "区画の辺 (" + Line(vl(ei)) + "～" + std::to_string(vl(ring.Next(ei))) +
                  ") と辺 (" + Line(vl(ej)) + "～" + std::to_string(vl(ring.Next(ej))) +
                  ") が交差しています";
      f.place = FindingPlace::kSegment;
      f.x = v[ei].X;
      f.y = v[ei].Y;
      f.x2 = v[ring.Next(ei)].X;
      f.y2 = v[ring.Next(ei)].Y;
      Add(kSelfCrossing, std::move(f));
    }
    shape[i] = static_cast<uint32_t>(n);
    live.push_back(static_cast<uint32_t>(i));
  }
  // A live parcel's outline, and its box: the parcel's own, which holds
  // every vertex it has (a box larger than the outline's only makes the
  // overlap test look at more edges, never changes its answer).
  // Rings of many corners get a grid of their edges.
  std::vector<std::unique_ptr<RingGrid>> grids(count);
  const auto ring_of = [&](uint32_t i) {
    const TFudeRec& r = stores_.fude.Get(first + static_cast<int32_t>(i));
    return Ring{&stores_.fude_vtx.Get(r.FirstVtx), shape[i], grids[i].get()};
  };
  for (const uint32_t i : live) {
    if (shape[i] > kGridCorners) grids[i] = std::make_unique<RingGrid>(ring_of(i));
  }
  const auto box_of = [&](uint32_t i) {
    const TFudeRec& r = stores_.fude.Get(first + static_cast<int32_t>(i));
    return Box{2 * int64_t{r.MinX}, 2 * int64_t{r.MinY}, 2 * int64_t{r.MaxX}, 2 * int64_t{r.MaxY}};
  };
  const auto label_of = [&](uint32_t i) {
    const TFudeRec& r = stores_.fude.Get(first + static_cast<int32_t>(i));
    return P{2 * int64_t{r.LabelX}, 2 * int64_t{r.LabelY}};
  };

  // Two parcels with the same name.
  // Sorted by (name, index), the names' first eight bytes (big-endian,
  // padded with zeros) held beside the index, so that most comparisons
  // need not look the names up.
  struct Named {
    uint64_t prefix;
    uint32_t index;
  };
  std::vector<Named> by_name(count);
  for (size_t i = 0; i < count; ++i) {
    const std::string_view name = name_of(i);
    uint64_t prefix = 0;
    for (size_t k = 0; k < 8; ++k) {
      prefix = prefix << 8 | (k < name.size() ? static_cast<unsigned char>(name[k]) : 0u);
    }
    by_name[i] = {prefix, static_cast<uint32_t>(i)};
  }
  std::sort(by_name.begin(), by_name.end(), [&](const Named& a, const Named& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int c = name_of(a.index).compare(name_of(b.index));
    return c != 0 ? c < 0 : a.index < b.index;
  });
  for (size_t k = 1, head = 0; k < by_name.size(); ++k) {
    if (by_name[k].prefix != by_name[head].prefix ||
        name_of(by_name[k].index) != name_of(by_name[head].index)) {
      head = k;
      continue;
    }
    const size_t i = by_name[k].index;
    Finding f = parcel_finding(i);
    f.line = d00(i);
    f.line2 = d00(by_name[head].index);
    f.message = "同じ地番の区画が " + Line(f.line2) + " にもあります";
    Add(kSameName, std::move(f));
  }

  // Overlaps: parcels whose boxes meet share a cell of a uniform grid;
  // each pair is looked at only in the cell of its boxes' common corner.
  if (live.size() < 2) return;
  Box all{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  long double sum_w = 0, sum_h = 0;
  for (const uint32_t i : live) {
    const Box b = box_of(i);
    all.x0 = std::min(all.x0, b.x0);
    all.y0 = std::min(all.y0, b.y0);
    all.x1 = std::max(all.x1, b.x1);
    all.y1 = std::max(all.y1, b.y1);
    sum_w += static_cast<long double>(b.x1 - b.x0);
    sum_h += static_cast<long double>(b.y1 - b.y0);
  }
  const long double nl = static_cast<long double>(live.size());
  long double cell = std::max({sum_w / nl, sum_h / nl, 1.0L});
  // No more cells than about four per parcel.
  const long double span_x = static_cast<long double>(all.x1 - all.x0) + 1;
  const long double span_y = static_cast<long double>(all.y1 - all.y0) + 1;
  while ((span_x / cell + 1) * (span_y / cell + 1) > 4 * nl + 16) cell *= 1.5L;
  const int64_t cs = static_cast<int64_t>(std::ceil(cell));
  const int64_t nx = (all.x1 - all.x0) / cs + 1;
  const int64_t ny = (all.y1 - all.y0) / cs + 1;
  const auto cx = [&](int64_t x) { return (x - all.x0) / cs; };
  const auto cy = [&](int64_t y) { return (y - all.y0) / cs; };
  std::vector<uint32_t> start(static_cast<size_t>(nx * ny) + 1, 0);
  const auto cells = [&](const Box& b, auto&& fn) {
    for (int64_t y = cy(b.y0); y <= cy(b.y1); ++y) {
      for (int64_t x = cx(b.x0); x <= cx(b.x1); ++x) fn(static_cast<size_t>(y * nx + x));
    }
  };
  // A counting sort: start[c] first counts, then ends, then (filled from
  // the last parcel back) begins cell c; each cell lists its parcels in
  // ascending order.
  for (const uint32_t i : live) cells(box_of(i), [&](size_t c) { ++start[c]; });
  for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  std::vector<uint32_t> members(start.back());
  for (size_t k = live.size(); k-- > 0;) {
    cells(box_of(live[k]), [&](size_t c) { members[--start[c]] = static_cast<uint32_t>(k); });
  }
  size_t widest = 0;
  for (const uint32_t i : live) widest = std::max<size_t>(widest, shape[i]);
  PairTest pair_test(widest);
  std::vector<Box> cell_boxes;  // of the parcels of one cell
  for (int64_t c = 0; c < nx * ny; ++c) {
    const uint32_t s = start[static_cast<size_t>(c)], e = start[static_cast<size_t>(c) + 1];
    if (e - s < 2) continue;
    const int64_t cell_x0 = all.x0 + c % nx * cs, cell_y0 = all.y0 + c / nx * cs;
    cell_boxes.clear();
    for (uint32_t u = s; u < e; ++u) cell_boxes.push_back(box_of(live[members[u]]));
    for (uint32_t u = s; u < e; ++u) {
      const Box& bu = cell_boxes[u - s];
      for (uint32_t w = u + 1; w < e; ++w) {
        // members ascend within a cell: u's parcel comes first.
        const uint32_t a = live[members[u]];
        const uint32_t b = live[members[w]];
        const Box& bw = cell_boxes[w - s];
        const Box in{std::max(bu.x0, bw.x0), std::max(bu.y0, bw.y0), std::min(bu.x1, bw.x1),
                     std::min(bu.y1, bw.y1)};
        if (in.x0 >= in.x1 || in.y0 >= in.y1) continue;  // no common area
        // Both boxes reach into this cell, so the common corner lies in it
        // or in one left of or below it, where the pair is looked at.
        if (in.x0 < cell_x0 || in.y0 < cell_y0) continue;
        if (!pair_test.Overlap(ring_of(a), ring_of(b), in, label_of(a), label_of(b))) continue;
        Finding f = parcel_finding(b);
        f.line = d00(b);
        f.line2 = d00(a);
        f.message = "区画「" + Cp932ToUtf8Lossy(name_of(a)) + "」(" + Line(f.line2) +
                    ") と重なっています";
        Add(kOverlap, std::move(f));
      }
    }
  }
}

int32_t Checker::Warnings() {
  Finish();
  return warnings_;
}

int32_t Checker::Infos() {
  Finish();
  return infos_;
}

std::vector<Finding> Checker::SortedFindings() {
  Finish();
  std::vector<size_t> order(findings_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (finding_file_[a] != finding_file_[b]) return finding_file_[a] < finding_file_[b];
    if (findings_[a].line != findings_[b].line) return findings_[a].line < findings_[b].line;
    return findings_[a].line2 < findings_[b].line2;
  });
  std::vector<Finding> out;
  out.reserve(order.size());
  for (size_t i : order) out.push_back(findings_[i]);
  return out;
}

const ParcelSource* Checker::Source(int32_t fude_index) const {
  if (first_fude_ == 0 || fude_index < first_fude_) return nullptr;
  const size_t k = static_cast<size_t>(fude_index - first_fude_);
  return k < sources_.size() ? &sources_[k] : nullptr;
}

namespace {

// A UTF-8 text as CP932; what CP932 cannot hold becomes 〓.
std::string ToCp932(std::string_view utf8) {
  bool substituted;
  return Utf8ToCp932Substituting(utf8, &substituted);
}

void PutCsvField(std::string* out, std::string_view cp932) {
  *out += '"';
  for (char c : cp932) {
    if (c == '"') *out += '"';
    *out += c;
  }
  *out += '"';
}

}  // namespace

std::string FindingsCsv(const std::vector<Finding>& findings) {
  std::string out = ToCp932("種別,ファイル,行,関連行,対象,内容\r\n");
  for (const Finding& f : findings) {
    PutCsvField(&out, ToCp932(f.kind == FindingKind::kWarning ? "警告" : "情報"));
    out += ',';
    PutCsvField(&out, ToCp932(f.file));
    out += ',';
    if (f.line) out += std::to_string(f.line);
    out += ',';
    if (f.line2) out += std::to_string(f.line2);
    out += ',';
    PutCsvField(&out, f.subject);
    out += ',';
    PutCsvField(&out, ToCp932(f.message));
    out += "\r\n";
  }
  return out;
}

std::string AreasCsv(const SurveyStores& stores, const Checker& checker) {
  std::string out = ToCp932("地番,地積(m2),頂点数,ファイル,行\r\n");
  for (int32_t p = 1; p <= stores.fude.FudeCount(); ++p) {
    const ParcelSource* s = checker.Source(p);
    if (s == nullptr) continue;
    PutCsvField(&out, stores.fude.FudeNameView(stores.fude.Get(p)));
    out += ',';
    out += AreaText(FudeAreaHundredths(stores, p));
    out += ',';
    out += std::to_string(s->corners);
    out += ',';
    PutCsvField(&out, ToCp932(checker.Files()[static_cast<size_t>(s->file)]));
    out += ',';
    out += std::to_string(s->d00_line);
    out += "\r\n";
  }
  return out;
}

std::string FindingText(const Finding& f) {
  std::string s = f.file;
  if (f.line) s += ":" + std::to_string(f.line);
  s += f.kind == FindingKind::kWarning ? ": 警告: " : ": 情報: ";
  if (!f.subject.empty()) s += "「" + Cp932ToUtf8Lossy(f.subject) + "」";
  s += f.message;
  return s;
}

}  // namespace sima2mif
