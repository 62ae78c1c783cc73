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
// fn(a, b, in) with a < b for each two whose boxes share area, until it
// returns false.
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
      if (CommonArea(bk, rings.BoxOf(large[m]), &in) &&
          !fn(std::min(large[k], large[m]), std::max(large[k], large[m]), in)) {
        return;
      }
    }
  }
}

// Each large parcel with the small ones that may overlap it (large_parcels.h):
// those in the cells inside it, and those in the cells its rings pass
// whose boxes meet an edge of it or which lie inside it. fn(a, b, in) with
// a < b, until it returns false.
template <typename Fn>
void ForEachLargeSmallPair(const LiveRings& rings, const BoxGrid& grid, Fn&& fn) {
  LargeParcel large(grid);
  std::vector<uint32_t> seen(rings.Count(), UINT32_MAX);  // the large parcel paired last
  for (const uint32_t l : grid.Large()) {
    const Shape shape = rings.ShapeOf(l);
    large.Take(shape);
    const Box bl = rings.BoxOf(l);
    bool go_on = true;
    const auto pair = [&](uint32_t s, bool near) {
      if (seen[s] == l || !go_on) return;
      seen[s] = l;
      Box in;
      if (!CommonArea(bl, rings.BoxOf(s), &in)) return;
      if (near || large.EdgeNear(rings.BoxOf(s)) || large.InsideOuter(rings.ShapeOf(s).outer.At(0))) {
        go_on = fn(std::min(l, s), std::max(l, s), in);
      }
    };
    for (const int64_t c : large.Inside()) grid.ForMembers(c, [&](uint32_t s) { pair(s, true); });
    for (const int64_t c : large.Passed()) grid.ForMembers(c, [&](uint32_t s) { pair(s, false); });
    if (!go_on) return;
  }
}

// Exact tests of candidate pairs at most: parcels that all overlap one
// another (20,000 of them make 200 million pairs) are not each tested;
// the candidates beyond are counted, and the report says both.
constexpr uint64_t kMaxPairTests = 5'000'000;

// The overlapping pairs the report names, the first kMaxPerKind in its
// order (a heap whose top is the last of them), and how many there are.
class FoundPairs {
 public:
  void Add(const Found& f) {
    ++count_;
    if (kept_.size() < static_cast<size_t>(kMaxPerKind)) {
      kept_.push_back(f);
      std::push_heap(kept_.begin(), kept_.end());
    } else if (f < kept_.front()) {
      std::pop_heap(kept_.begin(), kept_.end());
      kept_.back() = f;
      std::push_heap(kept_.begin(), kept_.end());
    }
  }
  uint64_t Count() const { return count_; }
  std::vector<Found> Sorted() {
    std::sort_heap(kept_.begin(), kept_.end());
    return std::move(kept_);
  }

 private:
  std::vector<Found> kept_;
  uint64_t count_ = 0;
};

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
                   const TiledGroups& groups, bool groups_apart, bool hole_boxes,
                   FileFindings& out) {
  const size_t live = static_cast<size_t>(
      std::count_if(corners.outer.begin(), corners.outer.end(), [](uint32_t n) { return n != 0; }));
  if (groups_apart && AllApart(live, groups)) return;  // the lots of blocks between roads
  const LiveRings rings(parcels, corners, hole_boxes);
  if (rings.Live().size() < 2) return;
  const std::unique_ptr<std::vector<uint8_t>> listed =
      groups_apart ? ParcelsToPair(rings, groups) : nullptr;
  const BoxGrid grid(rings, listed.get());
  PairTest pair_test(rings.Widest());
  FoundPairs found;
  uint64_t tests = 0;
  const auto test = [&](uint32_t a, uint32_t b, const Box& in) {
    if (tests == kMaxPairTests) return false;
    if (groups.Together(a, b)) return true;
    ++tests;
    if (pair_test.Overlap(rings.ShapeOf(a), rings.ShapeOf(b), in)) {
      found.Add({grid.CellOf(in.x0, in.y0), a, b});
    }
    return true;
  };
  grid.ForEachSmallPair(test);
  if (!grid.Large().empty() && tests < kMaxPairTests) {
    ForEachLargeLargePair(rings, grid, test);
    ForEachLargeSmallPair(rings, grid, test);
  }
  const uint64_t count = found.Count();
  for (const Found& f : found.Sorted()) ReportOverlap(parcels, f.a, f.b, out);
  // The pairs beyond those named are counted for the cap's note.
  for (uint64_t k = std::min<uint64_t>(count, kMaxPerKind); k < count; ++k) out.Counts(FindingKey::kOverlap);
  if (tests == kMaxPairTests) {
    Finding f;
    f.message = "重なりそうな区画の組が多すぎるため、" + std::to_string(tests) +
                " 組を調べたところで重なりの点検を打ち切りました: 重なる組は少なくとも " + std::to_string(count) +
                " 組あります";
    out.Keep(std::move(f));
  }
}

}  // namespace sima2mif
