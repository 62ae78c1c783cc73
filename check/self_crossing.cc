#include "check/self_crossing.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <set>
#include <vector>

#include "core/compiler.h"
#include "geometry/area.h"

namespace sima2mif {

namespace {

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
    Int128 na, da, nb, db;
    Height(ea, &na, &da);
    Height(eb, &nb, &db);
    const Int128 lhs = na * db, rhs = nb * da;
    if (lhs != rhs) return lhs < rhs;
    // Through one point: the lower just after it is the one of smaller
    // slope; a vertical edge rises above every other.
    if (ea.Vertical() != eb.Vertical()) return eb.Vertical();
    if (!ea.Vertical()) {
      const Int128 sa = static_cast<Int128>(ea.r.y - ea.l.y) * (eb.r.x - eb.l.x);
      const Int128 sb = static_cast<Int128>(eb.r.y - eb.l.y) * (ea.r.x - ea.l.x);
      if (sa != sb) return sa < sb;
    }
    return ea.index < eb.index;  // along one line
  }

 private:
  void Height(const SweepEdge& e, Int128* num, Int128* den) const {
    if (e.Vertical()) {
      *num = at_->y;
      *den = 1;
      return;
    }
    const int64_t dx = e.r.x - e.l.x;
    *num = static_cast<Int128>(e.l.y) * dx + static_cast<Int128>(e.r.y - e.l.y) * (at_->x - e.l.x);
    *den = dx;
  }

  const std::vector<SweepEdge>& edges_;
  const P* at_;
};

// The ring's edges for the sweep, without those of repeated points.
std::vector<SweepEdge> SweepEdges(const Ring& r) {
  std::vector<SweepEdge> edges;
  edges.reserve(r.n);
  for (size_t k = 0; k < r.n; ++k) {
    P a = r.At(k), b = r.At(r.Next(k));
    if (a == b) continue;  // a repeated point: no edge to cross
    if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b);
    edges.push_back({a, b, k});
  }
  return edges;
}

// The left end of an edge (it enters the sweep line) or its right end (it
// leaves).
struct Event {
  P at;
  bool enters;
  uint32_t edge;
};

// The events of the edges by point; at one point edges leave before
// others enter.
std::vector<Event> SortedEvents(const std::vector<SweepEdge>& edges) {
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
  return events;
}

// A sweep over the edges from left to right (Shamos and Hoey): the edges
// the sweep line meets are kept in their order along it, and only edges
// that become neighbours in that order are tested. Before the first
// proper crossing that order never changes (edges that only touch keep
// their sides), and the first one is between neighbours, so it is found:
// O(m log m), however the edges lie.
bool SweepSelfCrossing(const Ring& r, size_t* ei, size_t* ej) {
  const std::vector<SweepEdge> edges = SweepEdges(r);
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
  for (const Event& e : SortedEvents(edges)) {
    at = e.at;
    if (e.enters) {
      const auto it = line.insert(e.edge).first;
      where[e.edge] = it;
      if (it != line.begin() && crossing(*std::prev(it), e.edge)) return true;
      if (std::next(it) != line.end() && crossing(e.edge, *std::next(it))) return true;
    } else {
      const auto next = line.erase(where[e.edge]);
      if (next != line.begin() && next != line.end() && crossing(*std::prev(next), *next)) {
        return true;
      }
    }
  }
  return false;
}

// Every pair of edges of a ring of at most 64 corners, in order; the exact
// test only for edges whose boxes meet, which are marked for each edge in
// one word first (a loop without branches).
bool PairwiseSelfCrossing(const Ring& r, size_t* ei, size_t* ej) {
  const size_t m = r.n;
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
    uint64_t meets = 0;
    for (size_t j = i + 2; j < m; ++j) {
      const bool meet = (x1[j] >= x0[i]) & (x0[j] <= x1[i]) & (y1[j] >= y0[i]) & (y0[j] <= y1[i]);
      meets |= uint64_t{meet} << j;
    }
    for (; meets != 0; meets &= meets - 1) {
      const size_t j = static_cast<size_t>(std::countr_zero(meets));
      if (ProperCross(r.At(i), r.At(r.Next(i)), r.At(j), r.At(r.Next(j)))) {
        *ei = i;
        *ej = j;
        return true;
      }
    }
  }
  return false;
}

// The closed segments ab and cd have a point in common.
bool Meet(const P& a, const P& b, const P& c, const P& d) {
  const int o1 = Orient(a, b, c), o2 = Orient(a, b, d);
  const int o3 = Orient(c, d, a), o4 = Orient(c, d, b);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  return (o1 == 0 && OnSegment(a, b, c)) || (o2 == 0 && OnSegment(a, b, d)) ||
         (o3 == 0 && OnSegment(c, d, a)) || (o4 == 0 && OnSegment(c, d, b));
}

// Edges k and j of the ring are not next to one another and meet.
bool FarEdgesMeet(const Ring& r, size_t k, size_t j) {
  if (r.Next(k) == j || r.Next(j) == k) return false;
  const TFudeVtxRec &a = r.v[k], &b = r.v[r.Next(k)], &c = r.v[j], &d = r.v[r.Next(j)];
  if (std::max(c.X, d.X) < std::min(a.X, b.X) || std::min(c.X, d.X) > std::max(a.X, b.X) ||
      std::max(c.Y, d.Y) < std::min(a.Y, b.Y) || std::min(c.Y, d.Y) > std::max(a.Y, b.Y)) {
    return false;
  }
  return Meet(r.At(k), r.At(r.Next(k)), r.At(j), r.At(r.Next(j)));
}

// Some two edges of the ring that are not next to one another meet;
// true also when that cannot be shown not to be so (the sweep gives up).
bool SomeFarEdgesMeet(const Ring& r) {
  if (r.n <= 16) {
    for (size_t k = 0; k < r.n; ++k) {
      for (size_t j = k + 2; j < r.n; ++j) {
        if (FarEdgesMeet(r, k, j)) return true;
      }
    }
    return false;
  }
  struct Span {
    int64_t x0, x1, y0, y1;
    size_t k;
  };
  std::vector<Span> spans(r.n);
  for (size_t k = 0; k < r.n; ++k) {
    const P a = r.At(k), b = r.At(r.Next(k));
    spans[k] = {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y), k};
  }
  std::sort(spans.begin(), spans.end(), [](const Span& s, const Span& t) { return s.x0 < t.x0; });
  size_t budget = 64 * r.n + 4096;
  for (size_t i = 0; i < r.n; ++i) {
    const Span& s = spans[i];
    for (size_t j = i + 1; j < r.n && spans[j].x0 <= s.x1; ++j) {
      if (budget-- == 0) return true;
      const Span& t = spans[j];
      if (t.y1 < s.y0 || t.y0 > s.y1) continue;
      if (FarEdgesMeet(r, s.k, t.k)) return true;
    }
  }
  return false;
}

}  // namespace

bool FindSelfCrossing(const Ring& r, size_t* ei, size_t* ej) {
  if (r.n < 4) return false;  // edges that share a vertex never cross properly
  if (r.n <= 64) return PairwiseSelfCrossing(r, ei, ej);
  return SweepSelfCrossing(r, ei, ej);
}

int StarTurn(const Ring& r, const P& c) {
  if (r.n < 3) return 0;
  int side = 0, winding = 0;
  P a = r.At(r.n - 1);
  for (size_t k = 0; k < r.n; ++k) {
    const P b = r.At(k);
    const int o = Orient(c, a, b);
    if (o == 0 || (side != 0 && o != side)) return 0;
    side = o;
    // The edge's share of the winding number (as Winding counts it: c is
    // on no edge): crossing c's row upwards with c on its left, or
    // downwards with c on its right.
    winding += static_cast<int>((a.y <= c.y) & (b.y > c.y) & (o > 0)) -
               static_cast<int>((b.y <= c.y) & (a.y > c.y) & (o < 0));
    a = b;
  }
  // The angle round c grows (side 1) or shrinks (-1) along every edge;
  // its whole change is 2 pi times the winding number.
  return winding == side ? side : 0;
}


int SimpleTurn(const Ring& r) {
  if (r.n < 3 || r.n > static_cast<size_t>(INT32_MAX)) return 0;
  for (size_t k = 0; k < r.n; ++k) {
    const P a = r.At(k), b = r.At(r.Next(k)), c = r.At(r.Next(r.Next(k)));
    if (a == b) return 0;
    // Edges next to one another that run back over each other.
    if (Orient(a, b, c) == 0 && static_cast<Int128>(a.x - b.x) * (c.x - b.x) +
                                        static_cast<Int128>(a.y - b.y) * (c.y - b.y) >
                                    0) {
      return 0;
    }
  }
  const Int128 twice_area = RingTwiceArea(r.v, static_cast<int32_t>(r.n));
  if (twice_area == 0 || SomeFarEdgesMeet(r)) return 0;
  return twice_area > 0 ? 1 : -1;
}

}  // namespace sima2mif
