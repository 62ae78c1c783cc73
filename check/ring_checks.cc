/*
 * Checks one ring in stages, each relying on the one before. The closing repeat is cut off first,
 * then repeated points are reported, then a ring of zero area is reported and dropped, and only
 * what is left is tested for crossing edges. Findings start from the parcel's own finding and get
 * their lines from the ring's vertices.
 */
#include "check/ring_checks.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "check/self_crossing.h"
#include "check/wording.h"
#include "geometry/area.h"

namespace sima2mif {

namespace {

// What the findings call the ring.
const char* RingWord(const ParcelRing& ring) { return ring.hole ? "区画の穴" : "区画"; }

void CheckRepeatedPoints(const FileParcels& parcels, size_t i, const ParcelRing& ring,
                         const TFudeVtxRec* v, int32_t n, FileFindings& out) {
  // The last and first corners are not compared here. Three equal points in a row give two
  // findings, each naming the later point first.
  for (int32_t k = 1; k < n; ++k) {
    if (v[k].X != v[k - 1].X || v[k].Y != v[k - 1].Y) continue;
    Finding f = parcels.ParcelFinding(i);
    f.line = parcels.VertexLine(ring.first_vtx + k);
    f.line2 = parcels.VertexLine(ring.first_vtx + k - 1);
    f.message = "同じ位置の点が続いています (" + LineText(f.line2) + " と " + LineText(f.line) + ")";
    out.Add(FindingKey::kRepeatedPoint, std::move(f));
  }
}

// A ring of area zero: fewer than three distinct corners, or all on one
// line. Named by the parcel's record, a hole by its first vertex.
void ReportNoArea(const FileParcels& parcels, size_t i, const ParcelRing& ring,
                  const TFudeVtxRec* v, int32_t n, FileFindings& out) {
  std::vector<std::pair<int32_t, int32_t>> corners;
  for (int32_t k = 0; k < n; ++k) corners.emplace_back(v[k].X, v[k].Y);
  std::sort(corners.begin(), corners.end());
  // Sorting brings equal corners together, so unique counts the distinct ones: A, B, A gives 2.
  const size_t distinct =
      static_cast<size_t>(std::unique(corners.begin(), corners.end()) - corners.begin());
  Finding f = parcels.ParcelFinding(i);
  f.line = ring.hole ? parcels.VertexLine(ring.first_vtx) : parcels.Line(i);
  f.message = std::string(RingWord(ring)) +
              (distinct < 3 ? "の異なる頂点が 3 点未満です (" + std::to_string(distinct) + " 点)"
                            : std::string("の面積が 0 です"));
  out.Add(distinct < 3 ? FindingKey::kFewVertices : FindingKey::kZeroArea, std::move(f));
}

// True when it found a crossing.
bool CheckSelfCrossing(const FileParcels& parcels, size_t i, const ParcelRing& parcel_ring,
                       const Ring& ring, FileFindings& out) {
  size_t ei, ej;
  if (!FindSelfCrossing(ring, &ei, &ej)) return false;
  // Edge numbers count from the ring's start, vertex lines from first_vtx.
  const auto vl = [&](size_t k) {
    return parcels.VertexLine(parcel_ring.first_vtx + static_cast<int32_t>(k));
  };
  Finding f = parcels.ParcelFinding(i);
  f.line = vl(ei);
  f.line2 = vl(ej);
  f.message = std::string(RingWord(parcel_ring)) + "の辺 (" + LineText(vl(ei)) + "～" +
              std::to_string(vl(ring.Next(ei))) + ") と辺 (" + LineText(vl(ej)) + "～" +
              std::to_string(vl(ring.Next(ej))) + ") が交差しています";
  f.place = FindingPlace::kSegment;
  // The place is the first edge alone, taken from v because At() would give doubled coordinates.
  f.x = ring.v[ei].X;
  f.y = ring.v[ei].Y;
  f.x2 = ring.v[ring.Next(ei)].X;
  f.y2 = ring.v[ring.Next(ei)].Y;
  out.Add(FindingKey::kSelfCrossing, std::move(f));
  return true;
}

}  // namespace

int32_t RingCornerCount(const TFudeVtxRec* v, int32_t n, bool closed) {
  if (closed) --n;
  // With n > 1 a single point stays one corner, and v[-1] is never read. A closed A B C A A goes
  // from 5 to 4 to 3.
  if (n > 1 && v[n - 1].X == v[0].X && v[n - 1].Y == v[0].Y) --n;
  return n;
}

uint32_t CheckRing(const FileParcels& parcels, size_t i, const ParcelRing& ring, FileFindings& out,
                   int8_t* turn, bool star) {
  if (ring.count <= 0) return 0;
  const TFudeVtxRec* v = parcels.Vertices(ring);
  const int32_t n = RingCornerCount(v, ring.count, ring.closed);
  CheckRepeatedPoints(parcels, i, ring, v, n, out);
  // Both early returns leave *turn as the caller set it.
  if (RingTwiceArea(v, n) == 0) {
    ReportNoArea(parcels, i, ring, v, n, out);
    return 0;
  }
  const Ring r{v, static_cast<size_t>(n)};
  // Most parcels are star-shaped from their label point, which shows at
  // once that they do not cross themselves.
  int simple = ring.hole || !star ? 0 : StarTurn(r, parcels.Label(i));
  // A turn already known skips the search. Otherwise the search runs even without turn, as it
  // reports the crossing; a ring that crosses keeps turn 0 but still returns its corners.
  if (simple == 0 && !CheckSelfCrossing(parcels, i, ring, r, out) && turn != nullptr) {
    simple = SimpleTurn(r);  // for the overlap test's groups (tiled_groups.h)
  }
  if (turn != nullptr) *turn = static_cast<int8_t>(simple);
  return static_cast<uint32_t>(n);
}

}  // namespace sima2mif
