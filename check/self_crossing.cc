#include "check/self_crossing.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <vector>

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
      const size_t j = static_cast<size_t>(__builtin_ctzll(meets));
      if (ProperCross(r.At(i), r.At(r.Next(i)), r.At(j), r.At(r.Next(j)))) {
        *ei = i;
        *ej = j;
        return true;
      }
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

bool StarAround(const Ring& r, const P& c) {
  if (r.n < 3) return false;
  int side = 0, winding = 0;
  P a = r.At(r.n - 1);
  for (size_t k = 0; k < r.n; ++k) {
    const P b = r.At(k);
    const int o = Orient(c, a, b);
    if (o == 0 || (side != 0 && o != side)) return false;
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
  return winding == side;
}

}  // namespace sima2mif
