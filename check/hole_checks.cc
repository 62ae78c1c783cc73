#include "check/hole_checks.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "check/pair_test.h"
#include "check/ring_grid.h"
#include "geometry/label_pos.h"

namespace sima2mif {

namespace {

// A ring of the parcel, with a grid of its edges when it has many
// corners, and its box (stores' units) and first vertex's line.
struct HoleRing {
  HoleRing(const FileParcels& parcels, const ParcelRing& from, uint32_t corners)
      : source(from), ring{parcels.Vertices(from), corners, nullptr} {
    if (corners > kGridCorners) {
      grid = std::make_unique<RingGrid>(ring);
      ring.grid = grid.get();
    }
    box = Box{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (size_t k = 0; k < ring.n; ++k) {
      box.x0 = std::min<int64_t>(box.x0, ring.v[k].X);
      box.y0 = std::min<int64_t>(box.y0, ring.v[k].Y);
      box.x1 = std::max<int64_t>(box.x1, ring.v[k].X);
      box.y1 = std::max<int64_t>(box.y1, ring.v[k].Y);
    }
    line = parcels.VertexLine(from.first_vtx);
  }
  Box Doubled() const { return Box{2 * box.x0, 2 * box.y0, 2 * box.x1, 2 * box.y1}; }

  ParcelRing source;
  Ring ring;
  std::unique_ptr<RingGrid> grid;
  Box box;
  int64_t line;
};

// A point inside the hole (doubled), from the widest span of the line
// through the middle of its box; one outside everything when there is
// none.
P InsidePoint(const FileParcels& parcels, const HoleRing& h) {
  const int32_t ys = static_cast<int32_t>(h.box.y0 + (h.box.y1 - h.box.y0) / 2);
  int32_t x;
  if (!ScanSpan(parcels.Stores().fude_vtx, h.source.first_vtx,
                h.source.first_vtx + h.source.count - 1, ys, &x)) {
    return P{INT64_MIN / 4, INT64_MIN / 4};
  }
  return P{2 * int64_t{x}, 2 * int64_t{ys}};
}

int32_t Clamped(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The hole's interior meets what lies outside the outer ring: the test
// is the overlap of the hole with a frame round both whose own hole is
// the outer ring.
bool ReachesOutside(PairTest& test, const HoleRing& outer, const HoleRing& hole, const P& inside) {
  const int64_t x0 = std::min(outer.box.x0, hole.box.x0) - 2, y0 = std::min(outer.box.y0, hole.box.y0) - 2;
  const int64_t x1 = std::max(outer.box.x1, hole.box.x1) + 2, y1 = std::max(outer.box.y1, hole.box.y1) + 2;
  const TFudeVtxRec frame[4] = {{Clamped(x0), Clamped(y0)},
                                {Clamped(x1), Clamped(y0)},
                                {Clamped(x1), Clamped(y1)},
                                {Clamped(x0), Clamped(y1)}};
  const Shape beyond{Ring{frame, 4, nullptr}, &outer.ring, 1,
                     P{2 * int64_t{frame[0].X} + 2, 2 * int64_t{frame[0].Y} + 2}};
  const Shape inner{hole.ring, nullptr, 0, inside};
  return test.Overlap(inner, beyond, hole.Doubled());
}

void ReportOutside(const FileParcels& parcels, size_t i, const HoleRing& hole, FileFindings& out) {
  Finding f = parcels.ParcelFinding(i);
  f.line = hole.line;
  f.line2 = parcels.Line(i);
  f.message = "区画の穴 (" + LineText(hole.line) + ") が外周の内側に収まっていません";
  out.Add(FindingKey::kHoleOutside, std::move(f));
}

void ReportOverlap(const FileParcels& parcels, size_t i, const HoleRing& later,
                   const HoleRing& earlier, FileFindings& out) {
  Finding f = parcels.ParcelFinding(i);
  f.line = later.line;
  f.line2 = earlier.line;
  f.message = "区画の穴 (" + LineText(later.line) + ") が穴 (" + LineText(earlier.line) +
              ") と重なっています";
  out.Add(FindingKey::kHolesOverlap, std::move(f));
}

// What the test of a parcel's holes against one another may spend: the
// pairs of boxes looked at and the pairs of holes tested. A parcel of
// thousands of holes piled on one another (a hostile input) would
// otherwise cost the square of their number.
constexpr uint64_t kMaxHoleBoxes = 20'000'000;
constexpr uint64_t kMaxHoleTests = 1'000'000;

// Every two of the holes whose boxes share area, tested for an overlap:
// the holes swept in the order of their boxes' left sides, the pairs that
// overlap reported in the order of the holes.
void CheckHolePairs(const FileParcels& parcels, size_t i, PairTest& test,
                    const std::vector<std::unique_ptr<HoleRing>>& holes,
                    const std::vector<P>& inside, FileFindings& out) {
  std::vector<size_t> order(holes.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return holes[a]->box.x0 < holes[b]->box.x0; });
  std::vector<std::pair<size_t, size_t>> found;
  uint64_t boxes = 0, tests = 0;
  bool cut = false;
  for (size_t k = 0; k < order.size() && !cut; ++k) {
    const Box& ba = holes[order[k]]->box;
    for (size_t m = k + 1; m < order.size(); ++m) {
      const Box& bb = holes[order[m]]->box;
      if (bb.x0 >= ba.x1) break;  // nor any hole after it: no common area
      if (++boxes > kMaxHoleBoxes) {
        cut = true;
        break;
      }
      const Box in{2 * std::max(ba.x0, bb.x0), 2 * std::max(ba.y0, bb.y0),
                   2 * std::min(ba.x1, bb.x1), 2 * std::min(ba.y1, bb.y1)};
      if (in.x0 >= in.x1 || in.y0 >= in.y1) continue;
      if (++tests > kMaxHoleTests) {
        cut = true;
        break;
      }
      const size_t a = std::min(order[k], order[m]), b = std::max(order[k], order[m]);
      const Shape sa{holes[a]->ring, nullptr, 0, inside[a]};
      const Shape sb{holes[b]->ring, nullptr, 0, inside[b]};
      if (test.Overlap(sa, sb, in)) found.emplace_back(a, b);
    }
  }
  std::sort(found.begin(), found.end());
  for (size_t k = 0; k < found.size(); ++k) {
    if (k < static_cast<size_t>(kMaxPerKind)) {
      ReportOverlap(parcels, i, *holes[found[k].second], *holes[found[k].first], out);
    } else {
      out.Counts(FindingKey::kHolesOverlap);  // for the cap's note
    }
  }
  if (cut) {
    // The pair counted last was not looked at.
    const uint64_t looked = boxes - 1;
    Finding f = parcels.ParcelFinding(i);
    f.line = parcels.Line(i);
    f.message = "区画の穴が多すぎるため、穴の組を " + std::to_string(looked) +
                " 組見たところで穴の重なりの点検を打ち切りました: 重なる穴の組は少なくとも " +
                std::to_string(found.size()) + " 組あります";
    out.Keep(std::move(f));
  }
}

}  // namespace

void CheckHoles(const FileParcels& parcels, size_t i, RingCorners* corners, FileFindings& out) {
  if (corners->first_hole.empty()) corners->first_hole.assign(corners->outer.size(), 0);
  corners->first_hole[i] = corners->holes.size();
  std::vector<std::unique_ptr<HoleRing>> live;
  size_t widest = std::max<size_t>(4, corners->outer[i]);
  for (int32_t h = 0; h < parcels.HoleCount(i); ++h) {
    const ParcelRing ring = parcels.Hole(i, h);
    const uint32_t n = CheckRing(parcels, i, ring, out);
    corners->holes.push_back(n);
    if (n == 0) continue;
    live.push_back(std::make_unique<HoleRing>(parcels, ring, n));
    widest = std::max<size_t>(widest, n);
  }
  if (corners->outer[i] == 0 || live.empty()) return;  // no area to lie in, or no hole
  const HoleRing outer(parcels, parcels.Outer(i), corners->outer[i]);
  PairTest test(widest);
  std::vector<P> inside;
  for (const auto& hole : live) {
    inside.push_back(InsidePoint(parcels, *hole));
    if (ReachesOutside(test, outer, *hole, inside.back())) ReportOutside(parcels, i, *hole, out);
  }
  CheckHolePairs(parcels, i, test, live, inside, out);
}

}  // namespace sima2mif
