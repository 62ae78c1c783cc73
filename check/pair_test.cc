#include "check/pair_test.h"

#include <algorithm>
#include <cstdlib>

#include "check/hole_boxes.h"
#include "check/ring_grid.h"
#include "check/vertex_key.h"

namespace sima2mif {

namespace {

using Edge = PairTest::Edge;

// The edge from a to b, the first vertex's index k.
[[gnu::always_inline]] inline void SetEdge(TFudeVtxRec a, TFudeVtxRec b, uint32_t k, Edge* e) {
  e->k0 = VertexKey(a);
  e->k1 = VertexKey(b);
  e->x0 = a.X < b.X ? a.X : b.X;
  e->x1 = a.X < b.X ? b.X : a.X;
  e->y0 = a.Y < b.Y ? a.Y : b.Y;
  e->y1 = a.Y < b.Y ? b.Y : a.Y;
  e->k = k;
}

// Edge k of ring r.
Edge EdgeOf(const Ring& r, uint32_t k) {
  Edge e;
  SetEdge(r.v[k], r.v[r.Next(k)], k, &e);
  return e;
}

// r (a key), on the line through p and q (keys), lies strictly between them.
bool Within(uint64_t p, uint64_t q, uint64_t r) {
  const int32_t px = KeyX(p), py = KeyY(p), qx = KeyX(q), qy = KeyY(q);
  const int32_t rx = KeyX(r), ry = KeyY(r);
  return r != p && r != q && std::min(px, qx) <= rx && rx <= std::max(px, qx) &&
         std::min(py, qy) <= ry && ry <= std::max(py, qy);
}

// The edges of `r` that meet `box` (stores' units) into `out`, which has
// room for every edge of r; returns how many.
size_t EdgesIn(const Ring& r, const Box& box, Edge* out) {
  size_t count = 0;
  // Each edge is written, and kept when it meets the box.
  const auto take = [&](TFudeVtxRec a, TFudeVtxRec b, uint32_t k) {
    Edge* e = &out[count];
    SetEdge(a, b, k, e);
    count += static_cast<size_t>(e->x1 >= box.x0) & static_cast<size_t>(e->x0 <= box.x1) &
             static_cast<size_t>(e->y1 >= box.y0) & static_cast<size_t>(e->y0 <= box.y1);
  };
  if (r.grid) {
    r.grid->ForEdgesNear(box.x0, box.y0, box.x1, box.y1,
                         [&](uint32_t k) { take(r.v[k], r.v[r.Next(k)], k); });
    return count;
  }
  if (r.n == 0) return 0;
  TFudeVtxRec a = r.v[0];
  for (uint32_t k = 0; k + 1 < r.n; ++k) {
    const TFudeVtxRec b = r.v[k + 1];
    take(a, b, k);
    a = b;
  }
  take(a, r.v[0], static_cast<uint32_t>(r.n - 1));
  return count;
}

// Whether the edges near a box are found through the grid of ring `r`,
// whose list in the pair's common box has n edges, or by going over the
// list (Near).
bool ThroughGrid(const Ring& r, size_t n) { return r.grid != nullptr && n > 16; }

// The edges among `list` (the n edges of `r` in the pair's common box)
// that may meet the box [x0, x1] x [y0, y1] (stores' units), each once,
// and maybe other edges of `r` near it: through the ring's grid when the
// list is long. fn(const Edge&).
template <typename Fn>
void Near(const Ring& r, const Edge* list, size_t n, int64_t x0, int64_t y0, int64_t x1,
          int64_t y1, Fn&& fn) {
  if (ThroughGrid(r, n)) {
    r.grid->ForEdgesNear(x0, y0, x1, y1, [&](uint32_t k) { fn(EdgeOf(r, k)); });
  } else {
    for (size_t j = 0; j < n; ++j) fn(list[j]);
  }
}

// A vertex (key k) of one ring that is a vertex of `other` lies on its
// outline.
bool VertexOnOutline(uint64_t k, const Ring& other, const Edge* oe, size_t on) {
  bool on_outline = false;
  Near(other, oe, on, KeyX(k), KeyY(k), KeyX(k), KeyY(k),
       [&](const Edge& e) { on_outline |= (e.k0 == k) | (e.k1 == k); });
  return on_outline;
}

// The midpoint `mid` of edge e lies on the outline of `other` when
// `other` has the edge too.
bool EdgeOnOutline(const Edge& e, const P& mid, const Ring& other, const Edge* oe, size_t on) {
  bool on_outline = false;
  Near(other, oe, on, mid.x >> 1, mid.y >> 1, (mid.x + 1) >> 1, (mid.y + 1) >> 1,
       [&](const Edge& o) {
         on_outline |= ((o.k0 == e.k0) & (o.k1 == e.k1)) | ((o.k0 == e.k1) & (o.k1 == e.k0));
       });
  return on_outline;
}

// Some first vertex or midpoint of the listed edges `e` of one ring lies
// in `in` and strictly inside `other`, leaving out the vertices for which
// on_vertex(i) and the midpoints for which on_edge(i, mid) says that they
// lie on the other's outline.
template <typename OnVertex, typename OnEdge>
bool SomeInside(const Edge* e, size_t n, const Ring& other, const Box& in, OnVertex&& on_vertex,
                OnEdge&& on_edge) {
  for (size_t i = 0; i < n; ++i) {
    const P pa = KeyDoubled(e[i].k0);
    if (InBox(pa, in) && !on_vertex(i) && StrictlyInside(other, pa)) return true;
    const P mid{int64_t{KeyX(e[i].k0)} + KeyX(e[i].k1), int64_t{KeyY(e[i].k0)} + KeyY(e[i].k1)};
    if (InBox(mid, in) && !on_edge(i, mid) && StrictlyInside(other, mid)) return true;
  }
  return false;
}

// The same, where a vertex that is a vertex of `other` (whose listed
// edges are `oe`), or the midpoint of an edge that `other` has too, is
// found on its outline by searching its edges.
bool SomeInside(const Edge* e, size_t n, const Ring& other, const Edge* oe, size_t on,
                const Box& in) {
  return SomeInside(
      e, n, other, in, [&](size_t i) { return VertexOnOutline(e[i].k0, other, oe, on); },
      [&](size_t i, const P& mid) { return EdgeOnOutline(e[i], mid, other, oe, on); });
}

// The same, with what CrossOrCut marked of each listed edge in `marks`.
bool SomeInside(const Edge* e, size_t n, const Ring& other, const uint8_t* marks, const Box& in) {
  return SomeInside(
      e, n, other, in, [&](size_t i) { return (marks[i] & PairTest::kVertexOn) != 0; },
      [&](size_t i, const P&) { return (marks[i] & PairTest::kEdgeOn) != 0; });
}

// The first vertex or midpoint of the listed edges `e` of one ring (in
// the order SomeInside tests them) that lies in `in` is strictly inside
// `other`.
bool FirstInside(const Edge* e, size_t n, const Ring& other, const Box& in) {
  for (size_t i = 0; i < n; ++i) {
    const P pa = KeyDoubled(e[i].k0);
    if (InBox(pa, in)) return StrictlyInside(other, pa);
    const P mid{int64_t{KeyX(e[i].k0)} + KeyX(e[i].k1), int64_t{KeyY(e[i].k0)} + KeyY(e[i].k1)};
    if (InBox(mid, in)) return StrictlyInside(other, mid);
  }
  return false;
}

// Calls fn(h) for the holes of s that may meet `box` (stores' units):
// those whose boxes meet it, or every hole when s has no boxes of them,
// until fn returns true; returns whether it did.
template <typename Fn>
bool AnyHoleNear(const Shape& s, const Box& box, Fn&& fn) {
  if (s.hole_boxes != nullptr) return s.hole_boxes->Any(box, fn);
  for (size_t h = 0; h < s.hole_count; ++h) {
    if (fn(h)) return true;
  }
  return false;
}

// The same for the rings of s (k as in RingAt): the outer ring first.
template <typename Fn>
bool AnyRingNear(const Shape& s, const Box& box, Fn&& fn) {
  return fn(size_t{0}) || AnyHoleNear(s, box, [&](size_t h) { return fn(h + 1); });
}

// The box (stores' units) that holds p (doubled coordinates).
Box BoxAround(const P& p) { return Box{p.x >> 1, p.y >> 1, (p.x + 1) >> 1, (p.y + 1) >> 1}; }

}  // namespace

bool InsideShape(const Shape& s, const P& p) {
  if (!StrictlyInside(s.outer, p)) return false;
  return !AnyHoleNear(s, BoxAround(p),
                      [&](size_t h) { return Locate(s.holes[h], p) != Where::kOutside; });
}

bool PairTest::Overlap(const Shape& a, const Shape& b, const Box& in) {
  if (a.hole_count > 0 || b.hole_count > 0) return TestWithHoles(a, b, in);
  // In the stores' units (the common box is of doubled even numbers).
  const Box box{in.x0 / 2, in.y0 / 2, in.x1 / 2, in.y1 / 2};
  const size_t na = EdgesIn(a.outer, box, edges_a_.data());
  const size_t nb = EdgesIn(b.outer, box, edges_b_.data());
  // The outer loops run over the shorter list; the longer is searched
  // through its ring's grid when it has one.
  if (nb < na) return Test(b, edges_b_.data(), nb, a, edges_a_.data(), na, in);
  return Test(a, edges_a_.data(), na, b, edges_b_.data(), nb, in);
}

// Two parcels without holes.
bool PairTest::Test(const Shape& sa, const Edge* ea, size_t na, const Shape& sb, const Edge* eb,
                    size_t nb, const Box& in) {
  const Ring& ra = sa.outer;
  const Ring& rb = sb.outer;
  splits_.clear();
  ring_a_ = ring_b_ = 0;
  touched_ = false;
  if (CrossOrCut(ea, na, rb, eb, nb)) return true;
  // No crossing: the outlines only touch, or one lies inside the other.
  // A vertex or edge midpoint of one strictly inside the other tells. A
  // point that is a vertex of the other, or the midpoint of an edge both
  // have, lies on the other's outline and is not inside it: those points
  // (the shared boundary of neighbours) need no winding number.
  if (!touched_ && splits_.empty()) {
    // The outlines do not meet at all: each lies wholly inside the other
    // or wholly outside it, which any one point of it tells.
    if (FirstInside(ea, na, rb, in) || FirstInside(eb, nb, ra, in)) return true;
  } else if (ThroughGrid(rb, nb) ? SomeInside(ea, na, rb, eb, nb, in) ||
                                       SomeInside(eb, nb, ra, ea, na, in)
                                 : SomeInside(ea, na, rb, marks_a_.data(), in) ||
                                       SomeInside(eb, nb, ra, marks_b_.data(), in)) {
    return true;
  }
  // Where a vertex of one lies on an edge of the other, that edge is
  // looked at piece by piece: between such points a piece lies wholly
  // inside the other parcel, wholly outside, or on its outline, so its
  // midpoint tells. (Two outlines can overlap with every vertex and every
  // whole edge's midpoint on or outside the other.)
  if (!splits_.empty() && SomePieceInside(sa, sb, in)) return true;
  // Equal outlines: an inside point of one (its label point, when that is
  // inside it) is inside the other.
  return (InBox(sa.label, in) && StrictlyInside(rb, sa.label) && StrictlyInside(ra, sa.label)) ||
         (InBox(sb.label, in) && StrictlyInside(ra, sb.label) && StrictlyInside(rb, sb.label));
}

// The same for parcels with holes, ring by ring. Near a proper crossing
// of an edge of each, one side of each edge is the parcel's interior, so
// the interiors meet there. Without one, every ring's pieces between the
// points where the other's rings touch it lie wholly inside the other
// parcel's interior, or wholly not: where the interiors meet, some
// piece's midpoint or end lies inside the other's interior, or the two
// interiors are equal and the label points tell.
bool PairTest::TestWithHoles(const Shape& a, const Shape& b, const Box& in) {
  const Box box{in.x0 / 2, in.y0 / 2, in.x1 / 2, in.y1 / 2};
  splits_.clear();
  // A ring with no edge in the box crosses nothing there.
  const bool crossed = AnyRingNear(a, box, [&](size_t i) {
    const size_t na = EdgesIn(a.RingAt(i), box, edges_a_.data());
    return na != 0 && AnyRingNear(b, box, [&](size_t j) {
             const size_t nb = EdgesIn(b.RingAt(j), box, edges_b_.data());
             ring_a_ = static_cast<uint32_t>(i);
             ring_b_ = static_cast<uint32_t>(j);
             return CrossOrCut(edges_a_.data(), na, b.RingAt(j), edges_b_.data(), nb);
           });
  });
  if (crossed) return true;
  if (SomeBoundaryInside(a, b, in) || SomeBoundaryInside(b, a, in)) return true;
  if (!splits_.empty() && SomePieceInside(a, b, in)) return true;
  return (InBox(a.label, in) && InsideShape(b, a.label) && InsideShape(a, a.label)) ||
         (InBox(b.label, in) && InsideShape(a, b.label) && InsideShape(b, b.label));
}

// Some vertex or edge midpoint of a ring of `s`, in `in`, lies in the
// interior of `other`.
bool PairTest::SomeBoundaryInside(const Shape& s, const Shape& other, const Box& in) {
  const Box box{in.x0 / 2, in.y0 / 2, in.x1 / 2, in.y1 / 2};
  return AnyRingNear(s, box, [&](size_t i) {
    const size_t n = EdgesIn(s.RingAt(i), box, edges_a_.data());
    for (size_t k = 0; k < n; ++k) {
      const Edge& e = edges_a_[k];
      const P pa = KeyDoubled(e.k0);
      const P mid{int64_t{KeyX(e.k0)} + KeyX(e.k1), int64_t{KeyY(e.k0)} + KeyY(e.k1)};
      if ((InBox(pa, in) && InsideShape(other, pa)) ||
          (InBox(mid, in) && InsideShape(other, mid))) {
        return true;
      }
    }
    return false;
  });
}

// True when a listed edge of one ring crosses one of ring rb (listed in
// eb) properly; otherwise adds to splits_ every vertex of one that lies
// inside an edge of the other. Without rb's grid, marks each listed edge
// of both as well (kVertexOn, kEdgeOn).
bool PairTest::CrossOrCut(const Edge* ea, size_t na, const Ring& rb, const Edge* eb, size_t nb) {
  if (!ThroughGrid(rb, nb)) return CrossOrCutMarking(ea, na, eb, nb);
  bool crossed = false;
  for (size_t i = 0; i < na && !crossed; ++i) {
    const Edge& a = ea[i];
    Near(rb, eb, nb, a.x0, a.y0, a.x1, a.y1, [&](const Edge& b) {
      if (!crossed) crossed = CrossOrCutEdges(a, b);
    });
  }
  return crossed;
}

// Every pair of the two lists, the ends of each compared (which marks the
// edges) before the edges are tested.
bool PairTest::CrossOrCutMarking(const Edge* ea, size_t na, const Edge* eb, size_t nb) {
  std::fill_n(marks_a_.begin(), na, uint8_t{0});
  std::fill_n(marks_b_.begin(), nb, uint8_t{0});
  for (size_t i = 0; i < na; ++i) {
    const Edge& a = ea[i];
    uint8_t marks = 0;
    for (size_t j = 0; j < nb; ++j) {
      const Edge& b = eb[j];
      const bool e00 = b.k0 == a.k0, e01 = b.k0 == a.k1, e10 = b.k1 == a.k0, e11 = b.k1 == a.k1;
      const uint8_t same = ((e00 & e11) | (e01 & e10)) ? kEdgeOn : 0;
      marks |= static_cast<uint8_t>(((e00 | e10) ? kVertexOn : 0) | same);
      marks_b_[j] |= static_cast<uint8_t>(((e00 | e01) ? kVertexOn : 0) | same);
      const bool shared_end = e00 | e01 | e10 | e11;
      touched_ |= shared_end;
      if (shared_end || Apart(a, b)) continue;
      if (Crossing(a, b)) return true;
    }
    marks_a_[i] = marks;
  }
  return false;
}

bool PairTest::CrossOrCutEdges(const Edge& a, const Edge& b) {
  // Edges with an end in common cannot cross properly. Where one runs on
  // along the other, the far end of the shorter lies on the longer, and
  // the other edge at that end, which shares no end with the longer, finds
  // it below. Edges apart in x or y cannot meet.
  if ((b.k0 == a.k0) | (b.k0 == a.k1) | (b.k1 == a.k0) | (b.k1 == a.k1)) {
    touched_ = true;
    return false;
  }
  if (Apart(a, b)) return false;
  return Crossing(a, b);
}

// Edges a and b, which share no end, cross properly (true), or one's end
// lies on the other (split there).
bool PairTest::Crossing(const Edge& a, const Edge& b) {
  const P a0 = KeyPlain(a.k0), a1 = KeyPlain(a.k1), b0 = KeyPlain(b.k0), b1 = KeyPlain(b.k1);
  const int o1 = Orient(a0, a1, b0);
  const int o2 = Orient(a0, a1, b1);
  if (o1 != 0 && o1 == o2) return false;
  const int o3 = Orient(b0, b1, a0);
  const int o4 = Orient(b0, b1, a1);
  if (o1 != 0 && o2 != 0 && o3 != 0 && o4 != 0 && o3 != o4) return true;  // a proper crossing
  if (o1 == 0 && Within(a.k0, a.k1, b.k0)) Split(0, a.k, b.k0);
  if (o2 == 0 && Within(a.k0, a.k1, b.k1)) Split(0, a.k, b.k1);
  if (o3 == 0 && Within(b.k0, b.k1, a.k0)) Split(1, b.k, a.k0);
  if (o4 == 0 && Within(b.k0, b.k1, a.k1)) Split(1, b.k, a.k1);
  return false;
}

// A piece of a cut edge of one parcel's ring, between its ends and the
// cuts, whose midpoint lies in `in` and in the other parcel's interior.
bool PairTest::SomePieceInside(const Shape& a, const Shape& b, const Box& in) {
  const auto ring_of = [&](const Cut& c) -> const Ring& {
    return (c.side == 0 ? a : b).RingAt(c.ring);
  };
  for (Cut& c : splits_) {
    const TFudeVtxRec& v = ring_of(c).v[c.edge];
    c.along = std::llabs(int64_t{c.at.X} - v.X) + std::llabs(int64_t{c.at.Y} - v.Y);
  }
  std::sort(splits_.begin(), splits_.end(), [](const Cut& x, const Cut& y) {
    if (x.side != y.side) return x.side < y.side;
    if (x.ring != y.ring) return x.ring < y.ring;
    if (x.edge != y.edge) return x.edge < y.edge;
    return x.along < y.along;
  });
  for (size_t k = 0; k < splits_.size();) {
    const Cut& first = splits_[k];
    size_t end = k;
    while (end < splits_.size() && splits_[end].side == first.side &&
           splits_[end].ring == first.ring && splits_[end].edge == first.edge) {
      ++end;
    }
    if (PieceInside(ring_of(first), first.side == 0 ? b : a, k, end, in)) return true;
    k = end;
  }
  return false;
}

// The pieces of one edge of `r`, cut at splits_[k .. end): from the
// edge's first vertex through each cut to its last, whether the midpoint
// of one lies in `in` and in the interior of `other`.
bool PairTest::PieceInside(const Ring& r, const Shape& other, size_t k, size_t end,
                           const Box& in) const {
  const uint32_t edge = splits_[k].edge;
  TFudeVtxRec from = r.v[edge];
  for (size_t m = k; m <= end; ++m) {
    const TFudeVtxRec& to = m < end ? splits_[m].at : r.v[r.Next(edge)];
    if (to.X == from.X && to.Y == from.Y) continue;
    const P mid{int64_t{from.X} + to.X, int64_t{from.Y} + to.Y};
    if (InBox(mid, in) && InsideShape(other, mid)) return true;
    from = to;
  }
  return false;
}

}  // namespace sima2mif
