#include "check/tiled_groups.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "check/exact_geometry.h"
#include "check/ring.h"
#include "check/self_crossing.h"
#include "check/vertex_key.h"
#include "core/compiler.h"
#include "geometry/area.h"

namespace sima2mif {

namespace {

// The table of edges waiting for their partners: kSets sets of kWays
// slots (192 KiB, so that it stays in the cache). An edge and its partner
// fall into the same set; a full set gives up its oldest edge.
constexpr int kSetBits = 11;
constexpr size_t kSets = size_t{1} << kSetBits;
constexpr size_t kWays = 4;  // as Match reads them
constexpr uint32_t kEmpty = UINT32_MAX;

// The set of an edge, the same both ways round.
size_t SetOf(uint64_t from, uint64_t to) {
  return static_cast<size_t>(((from ^ to) * 0x9E3779B97F4A7C15ull) >> (64 - kSetBits));
}

// The direction of an edge, in the stores' units.
struct Direction {
  int64_t dx, dy;
};
Direction DirectionOf(const DirectedEdge& e) {
  const TFudeVtxRec a = KeyVertex(e.from), b = KeyVertex(e.to);
  return Direction{int64_t{b.X} - a.X, int64_t{b.Y} - a.Y};
}
Int128 Cross(const Direction& a, const Direction& b) {
  return static_cast<Int128>(a.dx) * b.dy - static_cast<Int128>(a.dy) * b.dx;
}

// Turning from `in` to `a` turns further clockwise than to `b` (angles
// of turn from -180 to 180 degrees, exactly).
bool MoreClockwise(const Direction& in, const Direction& a, const Direction& b) {
  // Right turns, straight on, left turns, straight back.
  const auto half = [&](const Direction& d) {
    const Int128 cross = Cross(in, d);
    if (cross != 0) return cross < 0 ? 0 : 2;
    return static_cast<Int128>(in.dx) * d.dx + static_cast<Int128>(in.dy) * d.dy > 0 ? 1 : 3;
  };
  const int ha = half(a), hb = half(b);
  if (ha != hb) return ha < hb;
  return (ha == 0 || ha == 2) && Cross(a, b) > 0;
}

// The mean of the points, in doubled coordinates (rounded toward zero).
P MeanOf(const std::vector<TFudeVtxRec>& pts) {
  Int128 x = 0, y = 0;
  for (const TFudeVtxRec& v : pts) {
    x += v.X;
    y += v.Y;
  }
  const auto n = static_cast<Int128>(pts.size());
  return P{static_cast<int64_t>(2 * x / n), static_cast<int64_t>(2 * y / n)};
}

}  // namespace

// The edge to follow `e` with: of the edges from its end that no path has
// taken yet (and `first`, should it start there), the one that turns
// furthest clockwise, so that rings which only touch at a corner are
// followed each on its own. kEmpty when none leaves there.
uint32_t WindingTest::Next(const std::vector<DirectedEdge>& edges, size_t e, size_t first) const {
  const uint64_t at = edges[e].to;
  auto it = std::lower_bound(by_start_.begin(), by_start_.end(), at,
                             [&](uint32_t k, uint64_t v) { return edges[k].from < v; });
  const Direction in = DirectionOf(edges[e]);
  uint32_t best = kEmpty;
  for (; it != by_start_.end() && edges[*it].from == at; ++it) {
    if (used_[*it] && *it != first) continue;
    if (best == kEmpty || MoreClockwise(in, DirectionOf(edges[*it]), DirectionOf(edges[best]))) {
      best = *it;
    }
  }
  return best;
}

bool WindingTest::AtMostOnce(const std::vector<DirectedEdge>& edges) {
  if (edges.size() > static_cast<size_t>(INT32_MAX)) return false;
  by_start_.resize(edges.size());
  for (size_t k = 0; k < edges.size(); ++k) by_start_[k] = static_cast<uint32_t>(k);
  std::sort(by_start_.begin(), by_start_.end(),
            [&](uint32_t a, uint32_t b) { return edges[a].from < edges[b].from; });
  used_.assign(edges.size(), 0);
  int counterclockwise = 0;
  for (size_t first = 0; first < edges.size(); ++first) {
    if (used_[first]) continue;
    used_[first] = 1;
    ring_.assign(1, KeyVertex(edges[first].from));
    for (size_t e = first;;) {
      const uint32_t next = Next(edges, e, first);
      if (next == kEmpty) return false;  // an open path
      if (next == first) break;
      used_[next] = 1;
      ring_.push_back(KeyVertex(edges[next].from));
      e = next;
    }
    const Int128 area = RingTwiceArea(ring_.data(), static_cast<int32_t>(ring_.size()));
    if (area == 0) return false;
    if (area > 0 && ++counterclockwise > 1) return false;
    if (!SimpleRing()) return false;
  }
  return true;
}

// The closed path through the points ring_ neither crosses nor touches
// itself. Most rings (a block's outline, a lot within it) are
// star-shaped from the mean of their corners, which shows it at once.
bool WindingTest::SimpleRing() {
  const Ring r{ring_.data(), ring_.size(), nullptr};
  return r.n >= 3 && (StarTurn(r, MeanOf(ring_)) != 0 || SimpleTurn(r) != 0);
}

TiledGroups::TiledGroups(size_t count)
    : group_(count), sums_(count), members_(count), slots_(kSets * kWays, Slot{0, 0, kEmpty, 0}) {
  for (size_t i = 0; i < count; ++i) group_[i] = kNone;
}

void TiledGroups::Add(uint32_t i, const TFudeVtxRec* v, uint32_t n, int turn) {
  if (n < 3 || n > kEmpty - 1 - edges_ || members_count_ == members_.size()) return;
  members_[members_count_++] = Member{v, n, i, edges_, turn};
  group_[i] = i;
  struck_.resize(size_t{edges_ + n} / 64 + 2, 0);  // and one to read past the last
  // Its sums first: matching its edges may join it to a group.
  Sums& sums = sums_[i];
  sums.x0 = sums.x1 = v[0].X;
  sums.y0 = sums.y1 = v[0].Y;
  for (uint32_t k = 0; k < n; ++k) {
    sums.x += v[k].X;
    sums.y += v[k].Y;
    sums.x0 = std::min(sums.x0, v[k].X);
    sums.y0 = std::min(sums.y0, v[k].Y);
    sums.x1 = std::max(sums.x1, v[k].X);
    sums.y1 = std::max(sums.y1, v[k].Y);
  }
  sums.corners = n;
  for (uint32_t k = 0; k < n; ++k) {
    const uint64_t a = VertexKey(v[k]), b = VertexKey(v[k + 1 == n ? 0 : k + 1]);
    Match(turn > 0 ? Waiting{a, b, edges_ + k, i} : Waiting{b, a, edges_ + k, i});
  }
  edges_ += n;
}

void TiledGroups::Match(const Waiting& e) {
  Slot* set = &slots_[SetOf(e.from, e.to) * kWays];
  // The way that holds the partner, if one does (without branches: which
  // it is cannot be foreseen); else the way to take: an empty one (kEmpty
  // + 1 wraps to 0), else the oldest edge's.
  const auto partner = [&](size_t w) {
    return static_cast<size_t>((set[w].from == e.to) & (set[w].to == e.from) &
                               (set[w].edge != kEmpty));
  };
  // (Two ways may hold the partner, an edge given twice: the last is taken.)
  const size_t hit = std::max(std::max(partner(0) * 1, partner(1) * 2),
                              std::max(partner(2) * 3, partner(3) * 4));
  if (hit == 0) {
    const auto age = [&](size_t w) { return set[w].edge + 1; };
    const size_t t01 = age(1) < age(0) ? 1 : 0, t23 = age(3) < age(2) ? 3 : 2;
    set[age(t23) < age(t01) ? t23 : t01] = e;
    return;
  }
  Slot& s = set[hit - 1];
  StrikeOut(s.edge);
  StrikeOut(e.edge);
  Join(s.owner, e.owner);
  s.edge = kEmpty;
}

uint32_t TiledGroups::Find(uint32_t i) {
  while (group_[i] != i) {
    group_[i] = group_[group_[i]];
    i = group_[i];
  }
  return i;
}

// The smaller root takes the other's sums.
void TiledGroups::Join(uint32_t a, uint32_t b) {
  a = Find(a);
  b = Find(b);
  if (a == b) return;
  if (b < a) std::swap(a, b);
  group_[b] = a;
  Sums& to = sums_[a];
  const Sums& from = sums_[b];
  to.x += from.x;
  to.y += from.y;
  to.corners += from.corners;
  to.x0 = std::min(to.x0, from.x0);
  to.y0 = std::min(to.y0, from.y0);
  to.x1 = std::max(to.x1, from.x1);
  to.y1 = std::max(to.y1, from.y1);
}

// The bits of edges first .. first + len - 1 (len up to 64), the first
// lowest.
uint64_t TiledGroups::StruckBits(uint32_t first, uint32_t len) const {
  const size_t w = first / 64, off = first % 64;
  uint64_t bits = struck_[w] >> off;
  if (off + len > 64) bits |= struck_[w + 1] << (64 - off);
  return len == 64 ? bits : bits & ((uint64_t{1} << len) - 1);
}

template <typename Fn>
void TiledGroups::ForEdgesLeft(const Member& m, Fn&& fn) const {
  for (uint32_t base = 0; base < m.n; base += 64) {
    const uint32_t len = std::min<uint32_t>(64, m.n - base);
    const uint64_t all = len == 64 ? ~uint64_t{0} : (uint64_t{1} << len) - 1;
    for (uint64_t left = ~StruckBits(m.first_edge + base, len) & all; left != 0; left &= left - 1) {
      const uint32_t k = base + static_cast<uint32_t>(std::countr_zero(left));
      const uint64_t a = VertexKey(m.v[k]), b = VertexKey(m.v[k + 1 == m.n ? 0 : k + 1]);
      if (m.turn > 0) {
        fn(a, b);
      } else {
        fn(b, a);
      }
    }
  }
}

// Most groups' edges left are one ring (the outline of a block of lots)
// that is star-shaped from the mean of the group's corners: every edge
// goes round that point counterclockwise, and they wind round it once.
// Then they are that one ring, which neither crosses nor touches itself
// (each edge adds to the angle round the point, and a closed path of such
// edges adds a whole turn or more; the edges left always form closed
// paths). One pass over all members, each group's answer kept by its root.
void TiledGroups::SeeFromMeans() {
  for (size_t k = 0; k < members_count_; ++k) {
    const uint32_t root = roots_[k];
    Sums& sums = sums_[root];
    ++sums.members;
    if (sums.astray) continue;
    const P c{2 * (sums.x / sums.corners), 2 * (sums.y / sums.corners)};
    ForEdgesLeft(members_[k], [&](uint64_t from, uint64_t to) {
      const P p = KeyDoubled(from), q = KeyDoubled(to);
      sums.astray |= static_cast<uint8_t>(Orient(c, p, q) <= 0);
      // Crossing c's row upwards with c on its left: right of c. (An edge
      // crossing it downwards with c on its left does so left of c.)
      sums.winding += static_cast<int>((p.y <= c.y) & (q.y > c.y));
    });
  }
  for (size_t k = 0; k < members_count_; ++k) {
    Sums& sums = sums_[roots_[k]];
    sums.shown = static_cast<uint8_t>(sums.members >= 2 && !sums.astray && sums.winding == 1);
  }
}

// The groups of two or more that SeeFromMeans could not show: their edges
// left gathered group by group, for WindingTest.
void TiledGroups::TestTheOthers() {
  std::vector<std::pair<uint32_t, uint32_t>> others;  // root, member
  for (size_t k = 0; k < members_count_; ++k) {
    const Sums& sums = sums_[roots_[k]];
    if (!sums.shown && sums.members >= 2) others.emplace_back(roots_[k], static_cast<uint32_t>(k));
  }
  std::sort(others.begin(), others.end());
  std::vector<DirectedEdge> left;
  for (size_t b = 0, e; b < others.size(); b = e) {
    left.clear();
    for (e = b; e < others.size() && others[e].first == others[b].first; ++e) {
      ForEdgesLeft(members_[others[e].second],
                   [&](uint64_t from, uint64_t to) { left.push_back(DirectedEdge{from, to}); });
    }
    sums_[others[b].first].shown = static_cast<uint8_t>(winding_.AtMostOnce(left));
  }
}

void TiledGroups::Finish() {
  slots_ = std::vector<Slot>();
  roots_ = BlockArray<uint32_t>(members_count_);
  for (size_t k = 0; k < members_count_; ++k) roots_[k] = Find(members_[k].parcel);
  SeeFromMeans();
  TestTheOthers();
  for (size_t k = 0; k < members_count_; ++k) {
    Sums& sums = sums_[roots_[k]];
    const bool shown = sums.shown != 0;
    group_[members_[k].parcel] = shown ? roots_[k] : kNone;
    shown_ += shown;
    if (shown && !sums.boxed) {
      sums.boxed = 1;
      shown_boxes_.push_back(
          GroupBox{roots_[k], Box{2 * int64_t{sums.x0}, 2 * int64_t{sums.y0}, 2 * int64_t{sums.x1},
                                  2 * int64_t{sums.y1}}});
    }
  }
  members_ = BlockArray<Member>();
  roots_ = BlockArray<uint32_t>();
  sums_ = BlockArray<Sums>();
  struck_ = std::vector<uint64_t>();
}

}  // namespace sima2mif
