#include "geometry/label_pos.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sima2mif {

int32_t RoundHalfAway(long double v) {
  return static_cast<int32_t>(v >= 0 ? std::trunc(v + 0.5L) : std::trunc(v - 0.5L));
}

namespace {

// The crossings of one scan; reused so that no allocation happens per parcel
// once it has grown to the largest parcel's need.
std::vector<int32_t>& CrossingBuffer() {
  static thread_local std::vector<int32_t> crossings;
  return crossings;
}

// Where the edge from p to c crosses y = ys (strictly between their ys).
// The differences are exact in 64 bits; their product (below 2^64) is exact
// in the 64-bit significand of long double.
int32_t CrossingX(const TFudeVtxRec& p, const TFudeVtxRec& c, int32_t ys) {
  long double dy = static_cast<long double>(int64_t{ys} - p.Y);
  long double dx = static_cast<long double>(int64_t{c.X} - p.X);
  long double span = static_cast<long double>(int64_t{c.Y} - p.Y);
  return RoundHalfAway(dy * dx / span + static_cast<long double>(p.X));
}

}  // namespace

namespace {

// Appends to `crossings` where the ring first..last (its last vertex
// repeating its first) crosses y = ys: a vertex on the line counts once
// where the ring passes through it, not where it only touches.
void RingCrossings(const FudeVtxStore& vtxs, int32_t first, int32_t last, int32_t ys,
                   std::vector<int32_t>& crossings) {
  if (last <= first) return;
  bool wrapped = false;
  int32_t i = first;
  TFudeVtxRec prev = vtxs.Get(first);
  for (;;) {
    ++i;
    TFudeVtxRec cur = vtxs.Get(i);
    if (std::min(prev.Y, cur.Y) < ys && ys < std::max(prev.Y, cur.Y)) {
      crossings.push_back(CrossingX(prev, cur, ys));
    }
    if (cur.Y == ys && prev.Y != ys) {
      const bool above = prev.Y > ys;
      const int32_t x_on = cur.X;
      int32_t k = i + 1;
      int passes = 0;
      bool ended = false;
      for (;;) {
        if (k > last) {
          if (++passes == 2) {
            ended = true;
            break;
          }
          wrapped = true;
          k = first + 1;  // vertex `first` is the same point as vertex `last`
        }
        if (vtxs.Get(k).Y != ys) break;
        ++k;
      }
      if (ended) break;
      const TFudeVtxRec& next = vtxs.Get(k);
      if (above ? next.Y < ys : next.Y > ys) crossings.push_back(x_on);
      i = k;
      cur = next;
    }
    prev = cur;
    if (wrapped || i == last) break;
  }
}

// The middle of the widest of the spans between crossings 0 and 1, 2 and
// 3 ... (the leftmost of equal ones).
bool WidestSpan(std::vector<int32_t>& crossings, int32_t* x) {
  if (crossings.size() < 2) return false;
  std::sort(crossings.begin(), crossings.end());
  int64_t best = -1;
  bool found = false;
  for (size_t j = 0; j + 1 < crossings.size(); j += 2) {
    int64_t w = int64_t{crossings[j + 1]} - crossings[j];
    if (w > best) {
      best = w;
      *x = static_cast<int32_t>(crossings[j] + w / 2);
      found = true;
    }
  }
  return found;
}

}  // namespace

bool ScanSpan(const FudeVtxStore& vtxs, int32_t first, int32_t last, int32_t ys,
              int32_t* x) {
  std::vector<int32_t>& crossings = CrossingBuffer();
  crossings.clear();
  RingCrossings(vtxs, first, last, ys, crossings);
  return WidestSpan(crossings, x);
}

void FudeLabelPos(const SurveyStores& stores, int32_t p, int32_t* label_x,
                  int32_t* label_y, bool* found) {
  const TFudeRec& f = stores.fude.Get(p);
  // Minimum plus half the (never negative) width, rounded down: a box from
  // -3 to 0 has its centre at -2, not -1.
  *label_x = static_cast<int32_t>(f.MinX + (int64_t{f.MaxX} - f.MinX) / 2);
  *label_y = static_cast<int32_t>(f.MinY + (int64_t{f.MaxY} - f.MinY) / 2);
  if (found != nullptr) *found = false;
  if (f.VtxCount < 2) return;
  int32_t x;
  std::vector<int32_t>& crossings = CrossingBuffer();
  crossings.clear();
  RingCrossings(stores.fude_vtx, f.FirstVtx, f.FirstVtx + f.VtxCount - 1, *label_y, crossings);
  // The holes' crossings split the outer ring's spans: inside spans stay
  // every other one, as the holes lie inside the outer ring.
  for (int32_t h = f.FirstHole; h < f.FirstHole + f.HoleCount; ++h) {
    const THoleRec& hole = stores.fude_vtx.Hole(h);
    RingCrossings(stores.fude_vtx, hole.FirstVtx, hole.FirstVtx + hole.VtxCount - 1, *label_y,
                  crossings);
  }
  if (WidestSpan(crossings, &x)) {
    *label_x = x;
    if (found != nullptr) *found = true;
  }
}

}  // namespace sima2mif

