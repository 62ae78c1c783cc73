#include "check/overlaps.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>

#include "check/box_grid.h"
#include "check/exact_geometry.h"
#include "check/groups_apart.h"
#include "check/large_parcels.h"
#include "check/live_rings.h"
#include "check/pair_test.h"
#include "check/tiled_groups.h"
#include "core/cp932.h"
#include "core/errors.h"

namespace sima2mif {

namespace {

// An overlapping pair, in the order of the report: the cell of the
// common box's corner (BoxGrid::CellOf), then the two parcels.
struct Found {
  int64_t cell;
  uint32_t a, b;
  bool operator<(const Found& o) const {
    if (cell != o.cell) return cell < o.cell;
    return a != o.a ? a < o.a : b < o.b;
  }
};

// The large parcels with each other, swept by their boxes' left sides:
// fn(a, b, in) with a < b for each two whose boxes share area.
template <typename Fn>
void ForEachLargeLargePair(const LiveRings& rings, const BoxGrid& grid, Fn&& fn) {
  std::vector<uint32_t> large = grid.Large();
  std::sort(large.begin(), large.end(), [&](uint32_t x, uint32_t y) {
    return rings.BoxOf(x).x0 < rings.BoxOf(y).x0;
  });
  for (size_t k = 0; k < large.size(); ++k) {
    const Box bk = rings.BoxOf(large[k]);
    for (size_t m = k + 1; m < large.size() && rings.BoxOf(large[m]).x0 < bk.x1; ++m) {
      Box in;
      if (CommonArea(bk, rings.BoxOf(large[m]), &in)) {
        fn(std::min(large[k], large[m]), std::max(large[k], large[m]), in);
      }
    }
  }
}

// Each large parcel with the small ones that may overlap it (large_parcels.h):
// those in the cells inside it, and those in the cells its rings pass
// whose boxes meet an edge of it or which lie inside it. fn(a, b, in) with
// a < b.
template <typename Fn>
void ForEachLargeSmallPair(const LiveRings& rings, const BoxGrid& grid, Fn&& fn) {
  LargeParcel large(grid);
  std::vector<uint32_t> seen(rings.Count(), UINT32_MAX);  // the large parcel paired last
  for (const uint32_t l : grid.Large()) {
    const Shape shape = rings.ShapeOf(l);
    large.Take(shape);
    const Box bl = rings.BoxOf(l);
    const auto pair = [&](uint32_t s, bool near) {
      if (seen[s] == l) return;
      seen[s] = l;
      Box in;
      if (!CommonArea(bl, rings.BoxOf(s), &in)) return;
      if (near || large.EdgeNear(rings.BoxOf(s)) || large.InsideOuter(rings.ShapeOf(s).outer.At(0))) {
        fn(std::min(l, s), std::max(l, s), in);
      }
    };
    for (const int64_t c : large.Inside()) grid.ForMembers(c, [&](uint32_t s) { pair(s, true); });
    for (const int64_t c : large.Passed()) grid.ForMembers(c, [&](uint32_t s) { pair(s, false); });
  }
}

void ReportOverlap(const FileParcels& parcels, uint32_t a, uint32_t b, FileFindings& out) {
  if (!out.Counts(FindingKey::kOverlap)) return;  // beyond the cap: not worth its words
  Finding f = parcels.ParcelFinding(b);
  f.line = parcels.Line(b);
  f.line2 = parcels.Line(a);
  f.message = "区画" + QuoteUtf8(Cp932ToUtf8Lossy(parcels.Name(a))) + "(" + LineText(f.line2) +
              ") と重なっています";
  out.Keep(std::move(f));
}

}  // namespace

void CheckOverlaps(const FileParcels& parcels, const RingCorners& corners,
                   const TiledGroups& groups, bool groups_apart, FileFindings& out) {
  const size_t live = static_cast<size_t>(
      std::count_if(corners.outer.begin(), corners.outer.end(), [](uint32_t n) { return n != 0; }));
  if (groups_apart && AllApart(live, groups)) return;  // the lots of blocks between roads
  const LiveRings rings(parcels, corners);
  if (rings.Live().size() < 2) return;
  const std::unique_ptr<std::vector<uint8_t>> listed =
      groups_apart ? ParcelsToPair(rings, groups) : nullptr;
  const BoxGrid grid(rings, listed.get());
  PairTest pair_test(rings.Widest());
  std::vector<Found> found;
  const auto test = [&](uint32_t a, uint32_t b, const Box& in) {
    if (groups.Together(a, b)) return;
    if (pair_test.Overlap(rings.ShapeOf(a), rings.ShapeOf(b), in)) {
      found.push_back({grid.CellOf(in.x0, in.y0), a, b});
    }
  };
  grid.ForEachSmallPair(test);  // in the report's order already
  if (!grid.Large().empty()) {
    ForEachLargeLargePair(rings, grid, test);
    ForEachLargeSmallPair(rings, grid, test);
    std::sort(found.begin(), found.end());
  }
  for (const Found& f : found) ReportOverlap(parcels, f.a, f.b, out);
}

}  // namespace sima2mif
