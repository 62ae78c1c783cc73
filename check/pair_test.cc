#include "check/pair_test.h"

#include <algorithm>
#include <cstdlib>

#include "check/ring_grid.h"

namespace sima2mif {

namespace {

// A vertex as one number, for equality.
uint64_t Key(const TFudeVtxRec& v) {
  return uint64_t{static_cast<uint32_t>(v.X)} << 32 | static_cast<uint32_t>(v.Y);
}

P Plain(const TFudeVtxRec& v) { return P{v.X, v.Y}; }

// r, on the line through p and q, lies strictly between them.
bool Within(const TFudeVtxRec& p, const TFudeVtxRec& q, const TFudeVtxRec& r) {
  return Key(r) != Key(p) && Key(r) != Key(q) && std::min(p.X, q.X) <= r.X &&
         r.X <= std::max(p.X, q.X) && std::min(p.Y, q.Y) <= r.Y && r.Y <= std::max(p.Y, q.Y);
}

// The edges of `r` that meet `box` (stores' units), by the index of their
// first vertex, into `out`; returns how many.
size_t EdgesIn(const Ring& r, const Box& box, uint32_t* out) {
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

// The edges among `list` (the n edges of `r` in the pair's common box)
// that may meet the box [x0, x1] x [y0, y1] (stores' units), each once,
// and maybe other edges of `r` near it: through the ring's grid when the
// list is long.
template <typename Fn>
void Near(const Ring& r, const uint32_t* list, size_t n, int64_t x0, int64_t y0, int64_t x1,
          int64_t y1, Fn&& fn) {
  if (r.grid != nullptr && n > 16) {
    r.grid->ForEdgesNear(x0, y0, x1, y1, fn);
  } else {
    for (size_t j = 0; j < n; ++j) fn(list[j]);
  }
}

// A vertex of `r` that is a vertex of `other` lies on its outline.
bool VertexOnOutline(const TFudeVtxRec& a, const Ring& other, const uint32_t* oe, size_t on) {
  const uint64_t k = Key(a);
  bool on_outline = false;
  Near(other, oe, on, a.X, a.Y, a.X, a.Y, [&](uint32_t j) {
    on_outline = on_outline || Key(other.v[j]) == k || Key(other.v[other.Next(j)]) == k;
  });
  return on_outline;
}

// The midpoint `mid` of edge ab lies on the outline of `other` when
// `other` has the edge ab too.
bool EdgeOnOutline(const TFudeVtxRec& a, const TFudeVtxRec& b, const P& mid, const Ring& other,
                   const uint32_t* oe, size_t on) {
  const uint64_t ka = Key(a), kb = Key(b);
  bool on_outline = false;
  Near(other, oe, on, mid.x >> 1, mid.y >> 1, (mid.x + 1) >> 1, (mid.y + 1) >> 1,
       [&](uint32_t j) {
         const uint64_t k0 = Key(other.v[j]), k1 = Key(other.v[other.Next(j)]);
         on_outline = on_outline || (k0 == ka && k1 == kb) || (k0 == kb && k1 == ka);
       });
  return on_outline;
}

// Some first vertex or midpoint of the listed edges of `r` lies in `in`
// and strictly inside `other`, whose listed edges are `oe`.
bool SomeInside(const Ring& r, const uint32_t* e, size_t n, const Ring& other,
                const uint32_t* oe, size_t on, const Box& in) {
  for (size_t i = 0; i < n; ++i) {
    const TFudeVtxRec& a = r.v[e[i]];
    const TFudeVtxRec& b = r.v[r.Next(e[i])];
    const P pa = r.At(e[i]);
    if (InBox(pa, in) && !VertexOnOutline(a, other, oe, on) && StrictlyInside(other, pa)) {
      return true;
    }
    const P mid{int64_t{a.X} + b.X, int64_t{a.Y} + b.Y};
    if (InBox(mid, in) && !EdgeOnOutline(a, b, mid, other, oe, on) &&
        StrictlyInside(other, mid)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool InsideShape(const Shape& s, const P& p) {
  if (!StrictlyInside(s.outer, p)) return false;
  for (size_t h = 0; h < s.hole_count; ++h) {
    if (Locate(s.holes[h], p) != Where::kOutside) return false;
  }
  return true;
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
bool PairTest::Test(const Shape& sa, const uint32_t* ea, size_t na, const Shape& sb,
                    const uint32_t* eb, size_t nb, const Box& in) {
  const Ring& ra = sa.outer;
  const Ring& rb = sb.outer;
  splits_.clear();
  ring_a_ = ring_b_ = 0;
  if (CrossOrCut(ra, ea, na, rb, eb, nb)) return true;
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
  for (size_t i = 0; i < a.RingCount(); ++i) {
    const size_t na = EdgesIn(a.RingAt(i), box, edges_a_.data());
    for (size_t j = 0; j < b.RingCount(); ++j) {
      const size_t nb = EdgesIn(b.RingAt(j), box, edges_b_.data());
      ring_a_ = static_cast<uint32_t>(i);
      ring_b_ = static_cast<uint32_t>(j);
      if (CrossOrCut(a.RingAt(i), edges_a_.data(), na, b.RingAt(j), edges_b_.data(), nb)) {
        return true;
      }
    }
  }
  if (SomeBoundaryInside(a, b, in) || SomeBoundaryInside(b, a, in)) return true;
  if (!splits_.empty() && SomePieceInside(a, b, in)) return true;
  return (InBox(a.label, in) && InsideShape(b, a.label) && InsideShape(a, a.label)) ||
         (InBox(b.label, in) && InsideShape(a, b.label) && InsideShape(b, b.label));
}

// Some vertex or edge midpoint of a ring of `s`, in `in`, lies in the
// interior of `other`.
bool PairTest::SomeBoundaryInside(const Shape& s, const Shape& other, const Box& in) {
  const Box box{in.x0 / 2, in.y0 / 2, in.x1 / 2, in.y1 / 2};
  for (size_t i = 0; i < s.RingCount(); ++i) {
    const Ring& r = s.RingAt(i);
    const size_t n = EdgesIn(r, box, edges_a_.data());
    for (size_t k = 0; k < n; ++k) {
      const TFudeVtxRec& a = r.v[edges_a_[k]];
      const TFudeVtxRec& b = r.v[r.Next(edges_a_[k])];
      const P pa = r.At(edges_a_[k]);
      const P mid{int64_t{a.X} + b.X, int64_t{a.Y} + b.Y};
      if ((InBox(pa, in) && InsideShape(other, pa)) || (InBox(mid, in) && InsideShape(other, mid))) {
        return true;
      }
    }
  }
  return false;
}

// True when an edge of ra crosses one of rb properly; otherwise adds to
// splits_ every vertex of one that lies inside an edge of the other.
bool PairTest::CrossOrCut(const Ring& ra, const uint32_t* ea, size_t na, const Ring& rb,
                          const uint32_t* eb, size_t nb) {
  bool crossed = false;
  for (size_t i = 0; i < na && !crossed; ++i) {
    const TFudeVtxRec& a0 = ra.v[ea[i]];
    const TFudeVtxRec& a1 = ra.v[ra.Next(ea[i])];
    const EdgeA a{ea[i],
                  a0,
                  a1,
                  Key(a0),
                  Key(a1),
                  std::min(a0.X, a1.X),
                  std::max(a0.X, a1.X),
                  std::min(a0.Y, a1.Y),
                  std::max(a0.Y, a1.Y)};
    Near(rb, eb, nb, a.x0, a.y0, a.x1, a.y1, [&](uint32_t kb) {
      if (!crossed) crossed = CrossOrCutEdges(a, rb, kb);
    });
  }
  return crossed;
}

bool PairTest::CrossOrCutEdges(const EdgeA& a, const Ring& rb, uint32_t kb) {
  const TFudeVtxRec& b0 = rb.v[kb];
  const TFudeVtxRec& b1 = rb.v[rb.Next(kb)];
  const uint64_t kb0 = Key(b0), kb1 = Key(b1);
  // Edges with an end in common cannot cross properly. Where one runs on
  // along the other, the far end of the shorter lies on the longer, and
  // the other edge at that end, which shares no end with the longer, finds
  // it below.
  if (kb0 == a.ka0 || kb0 == a.ka1 || kb1 == a.ka0 || kb1 == a.ka1) return false;
  // Edges apart in x or y cannot meet.
  if (std::max(b0.X, b1.X) < a.x0 || std::min(b0.X, b1.X) > a.x1 ||
      std::max(b0.Y, b1.Y) < a.y0 || std::min(b0.Y, b1.Y) > a.y1) {
    return false;
  }
  const int o1 = Orient(Plain(a.a0), Plain(a.a1), Plain(b0));
  const int o2 = Orient(Plain(a.a0), Plain(a.a1), Plain(b1));
  if (o1 != 0 && o1 == o2) return false;
  const int o3 = Orient(Plain(b0), Plain(b1), Plain(a.a0));
  const int o4 = Orient(Plain(b0), Plain(b1), Plain(a.a1));
  if (o1 != 0 && o2 != 0 && o3 != 0 && o4 != 0 && o3 != o4) return true;  // a proper crossing
  // An end of one on the other (no end is shared here).
  if (o1 == 0 && Within(a.a0, a.a1, b0)) Split(0, a.k, b0);
  if (o2 == 0 && Within(a.a0, a.a1, b1)) Split(0, a.k, b1);
  if (o3 == 0 && Within(b0, b1, a.a0)) Split(1, kb, a.a0);
  if (o4 == 0 && Within(b0, b1, a.a1)) Split(1, kb, a.a1);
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
    if (Key(to) == Key(from)) continue;
    const P mid{int64_t{from.X} + to.X, int64_t{from.Y} + to.Y};
    if (InBox(mid, in) && InsideShape(other, mid)) return true;
    from = to;
  }
  return false;
}

}  // namespace sima2mif
