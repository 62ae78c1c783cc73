#include "check/point_checks.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "check/block_array.h"
#include "check/prefetch_batch.h"
#include "check/wording.h"
#include "core/compiler.h"
#include "core/cp932.h"
#include "core/errors.h"
#include "geometry/tm.h"

namespace sima2mif {

namespace {

// About 300 km, in thousandths of a metre: no plane rectangular zone
// reaches further from its origin.
constexpr int64_t kZoneReach = 300'000'000;

struct XY {
  int32_t x, y;
};

// A final point as the checks walk them: its position in the list, and
// where it is in its store.
struct PointAt {
  uint32_t seq;
  bool boundary;
  int32_t ref;  // its index in stores.ften (boundary) or stores.zten
};

// The final points of an input, both kinds, in the order reported (SIMA:
// ascending number).
class FinalPoints {
 public:
  FinalPoints(const FileState& fs, const SurveyStores& stores) : fs_(fs), stores_(stores) {}

  size_t Count() const { return fs_.finals.Size(); }
  FileState::Final At(const PointAt& p) const { return fs_.finals.At(p.seq); }
  XY Xy(const PointAt& p) const {
    if (p.boundary) {
      const TFTenRec& r = stores_.ften.Records().At(p.ref);
      return XY{r.X, r.Y};
    }
    const TZTenRec& r = stores_.zten.Records().At(p.ref);
    return XY{r.X, r.Y};
  }
  std::string_view Name(const PointAt& p) const {
    return p.boundary ? stores_.ften.FTenNameView(stores_.ften.Records().At(p.ref))
                      : stores_.zten.ZTenNameView(stores_.zten.Records().At(p.ref));
  }
  std::string Subject(const PointAt& p) const { return PointSubject(At(p).Number(), Name(p)); }
  // fn(PointAt, Final) for every point in the order reported.
  template <typename Fn>
  void ForEach(Fn&& fn) const {
    int32_t next[2] = {fs_.first_ref[0], fs_.first_ref[1]};
    fs_.finals.ForEach([&](size_t seq, const FileState::Final& f) {
      const bool boundary = f.Boundary();
      fn(PointAt{static_cast<uint32_t>(seq), boundary, next[boundary]++}, f);
    });
  }

 private:
  const FileState& fs_;
  const SurveyStores& stores_;
};

// Identical coordinates: a map of hashes of the coordinates, sixteen or
// more slots a point of two bits each, marks the hashes seen once and
// those seen again; only the points whose hash was seen again (equal
// points, and the few that share a hash by chance) are sorted by (x, y,
// number). (With eight slots a point, half the size, twice as many points
// share a slot by chance and the sort costs more than the larger map.)
// Were the hash ever to make every point a candidate, the sort keeps the
// whole O(n log n). (A sort of all points, or buckets of them, costs more:
// random access to arrays of megabytes.) The map is made of blocks of 512
// slots (128 bytes), one block for each square of about 33 m, so that
// points of nearby numbers, which lie near each other, mostly meet blocks
// in the cache.
class SeenTwice {
 public:
  explicit SeenTwice(size_t points) {
    while (bits_ < 40 && (size_t{1} << bits_) < 16 * points) ++bits_;
    slots_ = BlockArray<uint64_t>((size_t{1} << bits_) / 32);
  }
  // The slot of a point's coordinates, and a hint that it is wanted soon.
  size_t Slot(const XY& p) const {
    const size_t h = Hash(p);
    Prefetch(&slots_[h / 32]);
    return h;
  }
  void Mark(size_t h) {
    uint64_t& word = slots_[h / 32];
    const uint64_t seen = uint64_t{1} << (2 * (h % 32));
    word |= (word & seen) << 1 | seen;  // the upper bit: seen again
  }
  bool Again(size_t h) const { return (slots_[h / 32] & (uint64_t{2} << (2 * (h % 32)))) != 0; }

 private:
  size_t Hash(const XY& p) const {
    const uint64_t key = (uint64_t{static_cast<uint32_t>(p.x)} << 32) | static_cast<uint32_t>(p.y);
    const uint64_t cell =
        (uint64_t{static_cast<uint32_t>(p.x) >> 15} << 32) | (static_cast<uint32_t>(p.y) >> 15);
    const size_t block = static_cast<size_t>((cell * 0x9E3779B97F4A7C15u) >> (64 - (bits_ - 9)));
    return block << 9 | static_cast<size_t>((key * 0xD6E8FEB86659FD93u) >> 55);
  }

  int bits_ = 16;
  BlockArray<uint64_t> slots_;
};

// The points' box, in the stores' units.
struct Extent {
  int64_t min_x = INT64_MAX, min_y = INT64_MAX, max_x = INT64_MIN, max_y = INT64_MIN;
  void Add(const XY& p) {
    min_x = std::min<int64_t>(min_x, p.x);
    min_y = std::min<int64_t>(min_y, p.y);
    max_x = std::max<int64_t>(max_x, p.x);
    max_y = std::max<int64_t>(max_y, p.y);
  }
};

bool OutOfZone(const XY& p) { return std::llabs(p.x) > kZoneReach || std::llabs(p.y) > kZoneReach; }

void ReportOutOfZone(const FinalPoints& points, const PointAt& at, const XY& p, FileFindings& out) {
  Finding f;
  f.line = points.At(at).Line();
  f.subject = points.Subject(at);
  f.message = "座標が平面直角座標系の原点から 300 km 以上離れています (X=" + Coord3(p.y) +
              ", Y=" + Coord3(p.x) + ")";
  f.place = FindingPlace::kPoint;
  f.x = p.x;
  f.y = p.y;
  out.Add(FindingKey::kOutOfZone, std::move(f));
}

// Point `at` lies where point `first` lies.
void ReportDuplicate(const FinalPoints& points, const PointAt& at, const PointAt& first,
                     FileFindings& out) {
  if (!out.Counts(FindingKey::kDuplicateXY)) return;
  Finding f;
  f.line = points.At(at).Line();
  f.line2 = points.At(first).Line();
  f.subject = points.Subject(at);
  const int32_t number = points.At(first).Number();
  // SIMA's points by number; points without one by their names.
  f.message = (number != 0 ? "点番号 " + std::to_string(number) + " "
                           : QuoteUtf8(Cp932ToUtf8Lossy(points.Name(first)))) +
              "(" + LineText(f.line2) + ") と同じ座標です";
  f.place = FindingPlace::kPoint;
  const XY p = points.Xy(at);
  f.x = p.x;
  f.y = p.y;
  out.Keep(std::move(f));
}

// A point whose hash was seen again, with what the duplicate check reads
// of it (its input's point, read beside its coordinates rather than
// looked up again later).
struct Candidate {
  int32_t x, y;
  int32_t point;
  PointAt at;
};

// The members of a group of equal points (g of them, in the order of
// their report) that stand for an input's point an earlier member stands
// for: again[k] for the k-th. `order` is room for the sort.
void MarkRepeats(const Candidate* group, size_t g, std::vector<uint32_t>& order,
                 std::vector<uint8_t>& again) {
  order.resize(g);
  again.assign(g, 0);
  for (uint32_t k = 0; k < g; ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return group[a].point != group[b].point ? group[a].point < group[b].point : a < b;
  });
  for (size_t k = 1; k < g; ++k) {
    const int32_t point = group[order[k]].point;
    if (point != 0 && point == group[order[k - 1]].point) again[order[k]] = 1;
  }
}

// After sorting, a group of equal points starts with the first reported
// (SIMA: its lowest number); each point after the first of its group is
// named with the first, in the order of (x, y, as reported), unless it
// stands for an input's point that an earlier one of the group stands for
// (one point named twice, as a control point and a boundary point).
void CheckDuplicates(const FinalPoints& points, SeenTwice seen, FileFindings& out) {
  // Fewer than one point in eight shares a slot of the map by chance:
  // room for that many (unwritten room takes no memory), so that the list is
  // not copied as it grows.
  BlockVector<Candidate> candidates;
  candidates.reserve(points.Count() / 6 + 16);
  struct Item {
    Candidate c;
    size_t slot;
  };
  PrefetchBatch<Item> batch;
  const auto keep = [&](const Item& item) {
    if (seen.Again(item.slot)) candidates.push_back(item.c);
  };
  points.ForEach([&](const PointAt& at, const FileState::Final& f) {
    const XY p = points.Xy(at);
    batch.Add(Item{{p.x, p.y, f.Point(), at}, seen.Slot(p)}, keep);
  });
  batch.Flush(keep);
  seen = SeenTwice(0);  // no longer needed
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.at.seq < b.at.seq;
  });
  std::vector<uint32_t> order;
  std::vector<uint8_t> again;
  for (size_t head = 0, end = 0; head < candidates.size(); head = end) {
    const Candidate& first = candidates[head];
    for (end = head + 1; end < candidates.size() && candidates[end].x == first.x &&
                         candidates[end].y == first.y;
         ++end) {
    }
    if (end - head < 2) continue;  // alone (its hash met another's by chance)
    MarkRepeats(&candidates[head], end - head, order, again);
    for (size_t k = 1; k < end - head; ++k) {
      if (!again[k]) ReportDuplicate(points, candidates[head + k].at, first.at, out);
    }
  }
}

// The middle of the points' box in latitude and longitude, and a warning
// when it falls outside Japan.
void CheckCentre(const Extent& e, const std::string& coordsys_params, FileFindings& out) {
  TmParams tm;
  bool tokyo = false;
  if (!ParseTmCoordSys(coordsys_params, &tm, &tokyo)) return;
  // Store X is easting, Y northing.
  const double east = static_cast<double>(e.min_x + (e.max_x - e.min_x) / 2) / 1000.0;
  const double north = static_cast<double>(e.min_y + (e.max_y - e.min_y) / 2) / 1000.0;
  double lat, lon;
  InverseTm(tm, east, north, &lat, &lon);
  char buf[160];
  std::snprintf(buf, sizeof buf, "データの中心 (X=%.3f, Y=%.3f) は北緯 %.6f°、東経 %.6f° です%s",
                north, east, lat, lon, tokyo ? " (日本測地系)" : "");
  Finding f;
  f.kind = FindingKind::kInfo;
  f.message = buf;
  f.place = FindingPlace::kPoint;
  f.x = static_cast<int32_t>(e.min_x + (e.max_x - e.min_x) / 2);
  f.y = static_cast<int32_t>(e.min_y + (e.max_y - e.min_y) / 2);
  Finding w = f;
  out.Add(FindingKey::kCentre, std::move(f));
  if (!(lat >= 20 && lat <= 46 && lon >= 122 && lon <= 154)) {
    w.kind = FindingKind::kWarning;
    w.message = "データの中心が日本の外に落ちます (座標系の選択、または X と Y の取り違えを確認してください)";
    out.Add(FindingKey::kOutsideJapan, std::move(w));
  }
}

// A file with neither points nor blocks (its tables are empty), with
// points and no block, or parcels that share no point.
void CheckSharing(const FileState& fs, size_t points, FileFindings& out) {
  const int32_t parcels = fs.last_fude - fs.first_fude + 1;
  Finding f;
  f.kind = FindingKind::kInfo;
  if (points == 0 && fs.records == 0) {
    f.kind = FindingKind::kWarning;
    f.message = "点も区画 (" + fs.parcel_records + ") もありません: テーブルは空です";
    out.Add(FindingKey::kNoParcel, std::move(f));
  } else if (points > 0 && fs.records == 0) {
    f.message = "点はありますが、区画 (" + fs.parcel_records + ") がありません";
    out.Add(FindingKey::kNoParcel, std::move(f));
  } else if (parcels >= 2 && !fs.shared) {
    f.message = "どの筆界点も二つ以上の筆に共有されていません";
    out.Add(FindingKey::kNoSharedPoint, std::move(f));
  }
}

}  // namespace

void CheckPoints(FileState& fs, const SurveyStores& stores, const std::string& coordsys_params) {
  const FinalPoints points(fs, stores);
  SeenTwice seen(points.Count());
  Extent extent;
  PrefetchBatch<size_t> slots;
  const auto mark = [&](size_t slot) { seen.Mark(slot); };
  points.ForEach([&](const PointAt& at, const FileState::Final&) {
    const XY p = points.Xy(at);
    slots.Add(seen.Slot(p), mark);
    extent.Add(p);
    if (OutOfZone(p)) ReportOutOfZone(points, at, p, fs.findings);
  });
  slots.Flush(mark);
  CheckDuplicates(points, std::move(seen), fs.findings);
  if (points.Count() > 0) CheckCentre(extent, coordsys_params, fs.findings);
  CheckSharing(fs, points.Count(), fs.findings);
  fs.finals.Clear();
}

}  // namespace sima2mif
