#include "check/checker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/cp932.h"
#include "geometry/area.h"
#include "geometry/tm.h"

namespace sima2mif {

namespace {

// Kinds of finding, for the cap per kind.
enum Kind : int {
  kEncoding, kSubstituted, kRedefined, kElevation, kDuplicateXY, kOutOfZone, kOpenAtEnd,
  kD00InBlock, kD99Alone, kB01Alone, kFewVertices, kZeroArea, kRepeatedPoint, kSelfCrossing,
  kOverlap, kSameName, kCentre, kOutsideJapan, kNoParcel, kNoSharedPoint, kKindCount
};

constexpr int32_t kMaxPoint = 999999;
// About 300 km, in thousandths of a metre: no plane rectangular zone
// reaches further from its origin.
constexpr int64_t kZoneReach = 300'000'000;

// Points of the geometry tests, in doubled coordinates so that edge
// midpoints are exact.
struct P {
  int64_t x, y;
  bool operator==(const P&) const = default;
};

// Sign of the cross product (b - a) x (c - a), exact.
int Orient(const P& a, const P& b, const P& c) {
  const int64_t dx1 = b.x - a.x, dy1 = b.y - a.y, dx2 = c.x - a.x, dy2 = c.y - a.y;
  constexpr int64_t kSmall = int64_t{1} << 30;
  if (std::max({dx1, dy1, dx2, dy2}) < kSmall && std::min({dx1, dy1, dx2, dy2}) > -kSmall) {
    // Each product below 2^60: 64 bits hold the difference.
    const int64_t d = dx1 * dy2 - dy1 * dx2;
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
  }
  const __int128 d = static_cast<__int128>(dx1) * dy2 - static_cast<__int128>(dy1) * dx2;
  return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

// The interiors of ab and cd cross at one point that is an end of neither.
bool ProperCross(const P& a, const P& b, const P& c, const P& d) {
  const int o1 = Orient(a, b, c), o2 = Orient(a, b, d);
  if (o1 == 0 || o2 == 0 || o1 == o2) return false;
  const int o3 = Orient(c, d, a), o4 = Orient(c, d, b);
  return o3 != 0 && o4 != 0 && o3 != o4;
}

bool OnSegment(const P& a, const P& b, const P& p) {
  return Orient(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
         std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

// A parcel's outline as the stores hold it, without the closing repeat:
// edge k runs from vertex k to vertex (k + 1) % n. Points are doubled, so
// that edge midpoints are exact.
struct Ring {
  const TFudeVtxRec* v = nullptr;
  size_t n = 0;
  P At(size_t k) const { return P{2 * int64_t{v[k].X}, 2 * int64_t{v[k].Y}}; }
  size_t Next(size_t k) const { return k + 1 == n ? 0 : k + 1; }
};

// p strictly inside the ring, by the non-zero winding rule; a point on the
// outline is not inside.
bool StrictlyInside(const Ring& r, const P& p) {
  int wn = 0;
  for (size_t i = 0; i < r.n; ++i) {
    const P a = r.At(i);
    const P b = r.At(r.Next(i));
    if (a.y <= p.y) {
      if (b.y > p.y) {
        const int o = Orient(a, b, p);
        if (o > 0) ++wn;
        if (o == 0) return false;  // on the edge
      } else if (b.y == p.y && OnSegment(a, b, p)) {
        return false;
      }
    } else if (b.y <= p.y) {
      const int o = Orient(a, b, p);
      if (o < 0) --wn;
      if (o == 0 && OnSegment(a, b, p)) return false;
    }
  }
  return wn != 0;
}

struct Box {
  int64_t x0, y0, x1, y1;
};

Box BoxOf(const Ring& r) {
  Box b{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  for (size_t k = 0; k < r.n; ++k) {
    const P p = r.At(k);
    b.x0 = std::min(b.x0, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x);
    b.y1 = std::max(b.y1, p.y);
  }
  return b;
}

bool SegmentMeetsBox(const P& a, const P& b, const Box& box) {
  return std::max(a.x, b.x) >= box.x0 && std::min(a.x, b.x) <= box.x1 &&
         std::max(a.y, b.y) >= box.y0 && std::min(a.y, b.y) <= box.y1;
}

bool InBox(const P& p, const Box& box) {
  return p.x >= box.x0 && p.x <= box.x1 && p.y >= box.y0 && p.y <= box.y1;
}

// Finds a proper crossing of two edges of the ring; returns the two edges
// (i < j) or false. Edges that share a vertex never cross properly.
bool FindSelfCrossing(const Ring& r, size_t* ei, size_t* ej) {
  const size_t m = r.n;
  if (m < 4) return false;
  if (m <= 64) {
    for (size_t i = 0; i < m; ++i) {
      const P a = r.At(i), b = r.At(r.Next(i));
      for (size_t j = i + 2; j < m; ++j) {
        if (ProperCross(a, b, r.At(j), r.At(r.Next(j)))) {
          *ei = i;
          *ej = j;
          return true;
        }
      }
    }
    return false;
  }
  // A sweep over the edges sorted by their left end: an edge meets only
  // the active edges whose right end is not left of its left end.
  std::vector<size_t> order(m);
  for (size_t i = 0; i < m; ++i) order[i] = i;
  const auto left = [&](size_t i) { return std::min(r.At(i).x, r.At(r.Next(i)).x); };
  const auto right = [&](size_t i) { return std::max(r.At(i).x, r.At(r.Next(i)).x); };
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return left(a) < left(b); });
  std::vector<size_t> active;
  for (size_t e : order) {
    const int64_t x = left(e);
    size_t keep = 0;
    for (size_t a : active) {
      if (right(a) < x) continue;
      active[keep++] = a;
      if (ProperCross(r.At(a), r.At(r.Next(a)), r.At(e), r.At(r.Next(e)))) {
        *ei = std::min(a, e);
        *ej = std::max(a, e);
        return true;
      }
    }
    active.resize(keep);
    active.push_back(e);
  }
  return false;
}

std::string PointSubject(int32_t number, std::string_view name) {
  std::string s = std::to_string(number);
  if (!name.empty()) {
    s += ' ';
    s.append(name.data(), name.size());
  }
  return s;
}

std::string Coord3(int64_t v) {
  char buf[32];
  const uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::snprintf(buf, sizeof buf, "%s%llu.%03llu", v < 0 ? "-" : "",
                static_cast<unsigned long long>(m / 1000), static_cast<unsigned long long>(m % 1000));
  return buf;
}

std::string Line(int64_t l) { return "行 " + std::to_string(l); }

}  // namespace

// What the checker gathers while one file is read.
struct Checker::FileState {
  // A point as the file finally defines it; `ref` is its store index,
  // negated for a control point.
  struct Final {
    int32_t x, y, number, ref;
  };
  struct Vertex {
    uint32_t line;
    int32_t number;
  };
  struct Block {
    int64_t d00_line = 0;
    int64_t d99_line = 0;
    int32_t type = 0;
    int32_t parcel = 0;  // FudeStore index, 0 when it made none
  };

  FileState()
      : last_line(static_cast<uint32_t*>(std::calloc(kMaxPoint + 1, sizeof(uint32_t)))),
        last_parcel(static_cast<int32_t*>(std::calloc(kMaxPoint + 1, sizeof(int32_t)))) {
    if (!last_line || !last_parcel) {
      std::free(last_line);
      std::free(last_parcel);
      throw std::bad_alloc();
    }
  }
  ~FileState() {
    std::free(last_line);
    std::free(last_parcel);
  }
  FileState(const FileState&) = delete;
  FileState& operator=(const FileState&) = delete;

  int32_t index = 0;  // in files_
  std::string path;
  // calloc: only the pages of the point numbers the file uses are touched.
  uint32_t* last_line;    // the line of each number's latest A01, 0 when none
  int32_t* last_parcel;   // the last parcel each number was a vertex of
  bool shared = false;    // some point is a vertex of two parcels
  std::vector<Final> finals;  // in ascending number
  int32_t first_vtx = 0;  // FudeVtxStore index of the file's first vertex
  std::vector<Vertex> vertices;  // by FudeVtxStore index - first_vtx
  std::vector<Block> blocks;
  std::string block_name;  // of the last D00
  bool in_block = false;
  int32_t first_fude = 0;  // FudeStore index of the file's first parcel
  int32_t counts[kKindCount] = {};
};

Checker::Checker(const SurveyStores& stores, std::string coordsys_params)
    : stores_(stores), coordsys_params_(std::move(coordsys_params)) {}

Checker::~Checker() = default;

void Checker::BeginFile(const std::string& path) {
  file_ = std::make_unique<FileState>();
  file_->index = static_cast<int32_t>(files_.size());
  file_->path = path;
  files_.push_back(path);
  file_->first_vtx = stores_.fude_vtx.Count() + 1;
  file_->first_fude = stores_.fude.FudeCount() + 1;
  if (first_fude_ == 0) first_fude_ = file_->first_fude;
  // Parcels of a failed earlier file were rolled back: forget their sources.
  sources_.resize(static_cast<size_t>(file_->first_fude - first_fude_));
}

void Checker::Add(int kind, Finding f) {
  FileState& fs = *file_;
  int32_t& n = fs.counts[kind];
  ++n;
  if (n > kMaxPerKind) return;
  f.file = fs.path;
  if (f.kind == FindingKind::kWarning) {
    ++warnings_;
  } else {
    ++infos_;
  }
  findings_.push_back(std::move(f));
  finding_file_.push_back(fs.index);
}

void Checker::OnEncoding(int64_t line, SimaEncoding encoding) {
  Finding f;
  f.kind = FindingKind::kInfo;
  f.line = 0;
  (void)line;
  f.message = std::string("文字コード ") + EncodingName(encoding) + " として読みました";
  Add(kEncoding, std::move(f));
}

void Checker::OnSubstituted(int64_t line, std::string_view name) {
  Finding f;
  f.line = line;
  f.subject = std::string(name);
  f.message = "CP932 で表せない文字を「〓」に置き換えました";
  Add(kSubstituted, std::move(f));
}

void Checker::OnPoint(const PointLine& p) {
  FileState& fs = *file_;
  if (p.redefined && (p.x != p.before_x || p.y != p.before_y || p.name != p.before_name)) {
    Finding f;
    f.line = p.line;
    f.line2 = fs.last_line[p.number];
    f.subject = PointSubject(p.number, p.name);
    f.message = "点番号 " + std::to_string(p.number) + " が " + Line(f.line2) +
                " と異なる" + (p.x != p.before_x || p.y != p.before_y ? "座標" : "名前") +
                "で再定義されています (後の定義が使われます)";
    f.place = FindingPlace::kPoint;
    f.x = p.x;
    f.y = p.y;
    Add(kRedefined, std::move(f));
  }
  if (p.elevation_out_of_range) {
    Finding f;
    f.line = p.line;
    f.subject = PointSubject(p.number, p.name);
    f.message = "標高が範囲外です (0 として扱います)";
    f.place = FindingPlace::kPoint;
    f.x = p.x;
    f.y = p.y;
    Add(kElevation, std::move(f));
  }
  fs.last_line[p.number] = static_cast<uint32_t>(p.line);
}

void Checker::OnFinalPoint(int32_t number, int32_t x, int32_t y, bool boundary,
                           int32_t store_index) {
  file_->finals.push_back({x, y, number, boundary ? store_index : -store_index});
}

void Checker::OnBegin(uint64_t file_bytes) {
  // Room for what a file of this size may hold (a SIMA line takes 16 bytes
  // or more), so that the arrays are not copied as they grow; room never
  // written takes no memory.
  FileState& fs = *file_;
  const size_t lines = static_cast<size_t>(std::min<uint64_t>(file_bytes / 16, 1u << 26));
  fs.vertices.reserve(lines);
  fs.finals.reserve(std::min<size_t>(lines, kMaxPoint));
  fs.blocks.reserve(lines / 4);
}

void Checker::OnBlockStart(int64_t line, std::string_view name, int32_t type) {
  FileState& fs = *file_;
  if (fs.in_block) {
    const FileState::Block& open = fs.blocks.back();
    Finding f;
    f.line = line;
    f.line2 = open.d00_line;
    f.subject = fs.block_name;
    f.message = "区画 (" + Line(open.d00_line) +
                " の D00) が D99 で閉じられないまま、次の D00 が始まっています";
    if (open.parcel) {
      f.place = FindingPlace::kParcel;
      f.fude_index = open.parcel;
    }
    Add(kD00InBlock, std::move(f));
  }
  FileState::Block b;
  b.d00_line = line;
  b.type = type;
  fs.blocks.push_back(b);
  fs.block_name.assign(name.data(), name.size());
  fs.in_block = true;
}

void Checker::OnVertex(int64_t line, int32_t number, int32_t parcel, int32_t vertex,
                       bool in_block) {
  FileState& fs = *file_;
  if (!in_block) {
    Finding f;
    f.line = line;
    f.subject = std::to_string(number);
    f.message = parcel ? "B01 が D00 と D99 の間にありません (直前の区画の頂点に加えられます)"
                       : "B01 が D00 と D99 の間にありません";
    Add(kB01Alone, std::move(f));
  }
  if (parcel == 0) return;
  if (!fs.blocks.empty() && fs.blocks.back().parcel == 0 && in_block) fs.blocks.back().parcel = parcel;
  int32_t& last = fs.last_parcel[number];
  if (last != 0 && last != parcel) fs.shared = true;
  last = parcel;
  const size_t k = static_cast<size_t>(vertex - fs.first_vtx);
  if (k == fs.vertices.size()) {
    fs.vertices.push_back({static_cast<uint32_t>(line), number});
  } else {
    if (fs.vertices.size() <= k) fs.vertices.resize(k + 1);
    fs.vertices[k] = {static_cast<uint32_t>(line), number};
  }
}

void Checker::OnBlockEnd(int64_t line, int32_t parcel, bool in_block) {
  FileState& fs = *file_;
  if (!in_block) {
    Finding f;
    f.line = line;
    f.message = "D99 に対応する D00 がありません";
    Add(kD99Alone, std::move(f));
  } else {
    fs.blocks.back().d99_line = line;
    fs.in_block = false;
  }
  if (parcel != 0) {
    // The closing vertex the reader appended: the first one again.
    const TFudeRec& r = stores_.fude.Get(parcel);
    const size_t first = static_cast<size_t>(r.FirstVtx - fs.first_vtx);
    const size_t k = static_cast<size_t>(r.FirstVtx + r.VtxCount - 1 - fs.first_vtx);
    if (fs.vertices.size() <= k) fs.vertices.resize(k + 1);
    fs.vertices[k] = {static_cast<uint32_t>(line), fs.vertices[first].number};
  }
}

void Checker::OnEnd(int64_t lines) {
  (void)lines;
  FileState& fs = *file_;
  if (fs.in_block) {
    const FileState::Block& open = fs.blocks.back();
    Finding f;
    f.line = open.d00_line;
    f.subject = fs.block_name;
    f.message = "区画が D99 で閉じられないままファイルが終わっています";
    if (open.parcel) {
      f.place = FindingPlace::kParcel;
      f.fude_index = open.parcel;
    }
    Add(kOpenAtEnd, std::move(f));
  }
  CheckPoints();
  CheckParcels();
  for (int k = 0; k < kKindCount; ++k) {
    const int32_t over = fs.counts[k] - kMaxPerKind;
    if (over > 0) {
      Finding f;
      f.kind = FindingKind::kInfo;
      f.message = "同じ種類の指摘がほかに " + std::to_string(over) + " 件あります (省略しました)";
      fs.counts[k] = 0;
      Add(kKindCount - 1, std::move(f));
    }
  }
  file_.reset();
}

void Checker::CheckPoints() {
  FileState& fs = *file_;
  std::vector<FileState::Final>& defs = fs.finals;
  const auto subject = [&](const FileState::Final& d) {
    std::string_view name =
        d.ref > 0 ? stores_.ften.FTenNameView(stores_.ften.Records().At(d.ref))
                  : stores_.zten.ZTenNameView(stores_.zten.Records().At(-d.ref));
    return PointSubject(d.number, name);
  };
  const auto line = [&](const FileState::Final& d) -> int64_t { return fs.last_line[d.number]; };

  int64_t min_x = INT64_MAX, min_y = INT64_MAX, max_x = INT64_MIN, max_y = INT64_MIN;
  for (const FileState::Final& d : defs) {
    min_x = std::min<int64_t>(min_x, d.x);
    min_y = std::min<int64_t>(min_y, d.y);
    max_x = std::max<int64_t>(max_x, d.x);
    max_y = std::max<int64_t>(max_y, d.y);
    if (std::llabs(d.x) > kZoneReach || std::llabs(d.y) > kZoneReach) {
      Finding f;
      f.line = line(d);
      f.subject = subject(d);
      f.message = "座標が平面直角座標系の原点から 300 km 以上離れています (X=" + Coord3(d.y) +
                  ", Y=" + Coord3(d.x) + ")";
      f.place = FindingPlace::kPoint;
      f.x = d.x;
      f.y = d.y;
      Add(kOutOfZone, std::move(f));
    }
  }

  // Identical coordinates: a radix sort by (x, y), stable, so that within
  // a group the numbers ascend; each point after the first of its group is
  // named with the first.
  {
    const auto key = [](const FileState::Final& d) {
      return (static_cast<uint64_t>(static_cast<uint32_t>(d.x) ^ 0x80000000u) << 32) |
             (static_cast<uint32_t>(d.y) ^ 0x80000000u);
    };
    std::vector<FileState::Final> tmp(defs.size());
    std::vector<uint32_t> count(65536);
    for (int shift = 0; shift < 64; shift += 16) {
      std::fill(count.begin(), count.end(), 0);
      for (const auto& d : defs) ++count[(key(d) >> shift) & 0xFFFF];
      uint32_t sum = 0;
      for (uint32_t& c : count) {
        const uint32_t n = c;
        c = sum;
        sum += n;
      }
      for (const auto& d : defs) tmp[count[(key(d) >> shift) & 0xFFFF]++] = d;
      defs.swap(tmp);
    }
  }
  for (size_t i = 1, first = 0; i < defs.size(); ++i) {
    if (defs[i].x != defs[first].x || defs[i].y != defs[first].y) {
      first = i;
      continue;
    }
    Finding f;
    f.line = line(defs[i]);
    f.line2 = line(defs[first]);
    f.subject = subject(defs[i]);
    f.message = "点番号 " + std::to_string(defs[first].number) + " (" + Line(f.line2) +
                ") と同じ座標です";
    f.place = FindingPlace::kPoint;
    f.x = defs[i].x;
    f.y = defs[i].y;
    Add(kDuplicateXY, std::move(f));
  }

  TmParams tm;
  bool tokyo = false;
  if (!defs.empty() && ParseTmCoordSys(coordsys_params_, &tm, &tokyo)) {
    // The middle of the points' box; store X is easting, Y northing.
    const double e = static_cast<double>(min_x + (max_x - min_x) / 2) / 1000.0;
    const double n = static_cast<double>(min_y + (max_y - min_y) / 2) / 1000.0;
    double lat, lon;
    InverseTm(tm, e, n, &lat, &lon);
    char buf[160];
    std::snprintf(buf, sizeof buf, "データの中心 (X=%.3f, Y=%.3f) は北緯 %.6f°、東経 %.6f° です%s", n,
                  e, lat, lon, tokyo ? " (日本測地系)" : "");
    Finding f;
    f.kind = FindingKind::kInfo;
    f.message = buf;
    f.place = FindingPlace::kPoint;
    f.x = static_cast<int32_t>(min_x + (max_x - min_x) / 2);
    f.y = static_cast<int32_t>(min_y + (max_y - min_y) / 2);
    Finding w = f;
    Add(kCentre, std::move(f));
    if (!(lat >= 20 && lat <= 46 && lon >= 122 && lon <= 154)) {
      w.kind = FindingKind::kWarning;
      w.message = "データの中心が日本の外に落ちます (座標系の選択、または X と Y の取り違えを確認してください)";
      Add(kOutsideJapan, std::move(w));
    }
  }

  const int32_t parcels = stores_.fude.FudeCount() - fs.first_fude + 1;
  if (!defs.empty() && fs.blocks.empty()) {
    Finding f;
    f.kind = FindingKind::kInfo;
    f.message = "点はありますが、区画 (D00～D99) がありません";
    Add(kNoParcel, std::move(f));
  } else if (parcels >= 2 && !fs.shared) {
    Finding f;
    f.kind = FindingKind::kInfo;
    f.message = "どの筆界点も二つ以上の筆に共有されていません";
    Add(kNoSharedPoint, std::move(f));
  }
  std::vector<FileState::Final>().swap(defs);
}

void Checker::CheckParcels() {
  FileState& fs = *file_;
  const int32_t first = fs.first_fude;
  const int32_t last = stores_.fude.FudeCount();
  const size_t count = last >= first ? static_cast<size_t>(last - first + 1) : 0;

  // The block of each parcel.
  std::vector<const FileState::Block*> block_of(count, nullptr);
  for (const FileState::Block& b : fs.blocks) {
    if (b.parcel >= first && b.parcel <= last) block_of[static_cast<size_t>(b.parcel - first)] = &b;
  }
  const auto d00 = [&](size_t i) { return block_of[i] ? block_of[i]->d00_line : 0; };
  const auto vline = [&](int32_t vtx) -> int64_t {
    const size_t k = static_cast<size_t>(vtx - fs.first_vtx);
    return k < fs.vertices.size() ? fs.vertices[k].line : 0;
  };
  const auto name_of = [&](size_t i) {
    return stores_.fude.FudeNameView(stores_.fude.Get(first + static_cast<int32_t>(i)));
  };
  const auto parcel_finding = [&](size_t i) {
    Finding f;
    f.subject = std::string(name_of(i));
    f.place = FindingPlace::kParcel;
    f.fude_index = first + static_cast<int32_t>(i);
    return f;
  };

  // The parcels that are areas, for the overlap test.
  struct Live {
    size_t index;
    Ring ring;
    Box box;
    P label;  // an inside point, or x = INT64_MIN
  };
  std::vector<Live> live;
  live.reserve(count);
  sources_.reserve(sources_.size() + count);
  for (size_t i = 0; i < count; ++i) {
    const int32_t p = first + static_cast<int32_t>(i);
    const TFudeRec& r = stores_.fude.Get(p);
    const bool closed = block_of[i] && block_of[i]->d99_line != 0;
    int32_t n = r.VtxCount;
    sources_.push_back({fs.index, d00(i), closed && n > 0 ? n - 1 : n});
    if (n <= 0) continue;
    const TFudeVtxRec* v = &stores_.fude_vtx.Get(r.FirstVtx);
    if (closed) --n;  // the reader's copy of the first vertex
    // A writer's own repeat of the first point before D99 is harmless.
    if (n > 1 && v[n - 1].X == v[0].X && v[n - 1].Y == v[0].Y) --n;
    for (int32_t k = 1; k < n; ++k) {
      if (v[k].X != v[k - 1].X || v[k].Y != v[k - 1].Y) continue;
      Finding f = parcel_finding(i);
      f.line = vline(r.FirstVtx + k);
      f.line2 = vline(r.FirstVtx + k - 1);
      f.message = "同じ位置の点が続いています (" + Line(f.line2) + " と " + Line(f.line) + ")";
      Add(kRepeatedPoint, std::move(f));
    }
    if (RingTwiceArea(v, n) == 0) {
      // Fewer than three distinct corners, or all on one line.
      std::vector<std::pair<int32_t, int32_t>> corners;
      for (int32_t k = 0; k < n; ++k) corners.emplace_back(v[k].X, v[k].Y);
      std::sort(corners.begin(), corners.end());
      const size_t distinct =
          static_cast<size_t>(std::unique(corners.begin(), corners.end()) - corners.begin());
      Finding f = parcel_finding(i);
      f.line = d00(i);
      f.message = distinct < 3 ? "区画の異なる頂点が 3 点未満です (" + std::to_string(distinct) + " 点)"
                               : std::string("区画の面積が 0 です");
      Add(distinct < 3 ? kFewVertices : kZeroArea, std::move(f));
      continue;
    }
    const Ring ring{v, static_cast<size_t>(n)};
    size_t ei, ej;
    if (FindSelfCrossing(ring, &ei, &ej)) {
      const auto vl = [&](size_t k) { return vline(r.FirstVtx + static_cast<int32_t>(k)); };
      Finding f = parcel_finding(i);
      f.line = vl(ei);
      f.line2 = vl(ej);
      f.message = "区画の辺 (" + Line(vl(ei)) + "～" + std::to_string(vl(ring.Next(ei))) +
                  ") と辺 (" + Line(vl(ej)) + "～" + std::to_string(vl(ring.Next(ej))) +
                  ") が交差しています";
      f.place = FindingPlace::kSegment;
      f.x = v[ei].X;
      f.y = v[ei].Y;
      f.x2 = v[ring.Next(ei)].X;
      f.y2 = v[ring.Next(ei)].Y;
      Add(kSelfCrossing, std::move(f));
    }
    P label{2 * int64_t{r.LabelX}, 2 * int64_t{r.LabelY}};
    if (!StrictlyInside(ring, label)) label.x = INT64_MIN;
    live.push_back({i, ring, BoxOf(ring), label});
  }

  // Two parcels with the same name.
  std::vector<uint32_t> by_name(count);
  for (size_t i = 0; i < count; ++i) by_name[i] = static_cast<uint32_t>(i);
  std::stable_sort(by_name.begin(), by_name.end(),
                   [&](uint32_t a, uint32_t b) { return name_of(a) < name_of(b); });
  for (size_t k = 1, head = 0; k < by_name.size(); ++k) {
    if (name_of(by_name[k]) != name_of(by_name[head])) {
      head = k;
      continue;
    }
    const size_t i = by_name[k];
    Finding f = parcel_finding(i);
    f.line = d00(i);
    f.line2 = d00(by_name[head]);
    f.message = "同じ地番の区画が " + Line(f.line2) + " にもあります";
    Add(kSameName, std::move(f));
  }

  // Overlaps: parcels whose boxes meet share a cell of a uniform grid;
  // each pair is looked at only in the cell of its boxes' common corner.
  if (live.size() < 2) return;
  Box all{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  long double sum_w = 0, sum_h = 0;
  for (const Live& l : live) {
    all.x0 = std::min(all.x0, l.box.x0);
    all.y0 = std::min(all.y0, l.box.y0);
    all.x1 = std::max(all.x1, l.box.x1);
    all.y1 = std::max(all.y1, l.box.y1);
    sum_w += static_cast<long double>(l.box.x1 - l.box.x0);
    sum_h += static_cast<long double>(l.box.y1 - l.box.y0);
  }
  const long double nl = static_cast<long double>(live.size());
  long double cell = std::max({sum_w / nl, sum_h / nl, 1.0L});
  // No more cells than about four per parcel.
  const long double span_x = static_cast<long double>(all.x1 - all.x0) + 1;
  const long double span_y = static_cast<long double>(all.y1 - all.y0) + 1;
  while ((span_x / cell + 1) * (span_y / cell + 1) > 4 * nl + 16) cell *= 1.5L;
  const int64_t cs = static_cast<int64_t>(std::ceil(cell));
  const int64_t nx = (all.x1 - all.x0) / cs + 1;
  const int64_t ny = (all.y1 - all.y0) / cs + 1;
  const auto cx = [&](int64_t x) { return (x - all.x0) / cs; };
  const auto cy = [&](int64_t y) { return (y - all.y0) / cs; };
  std::vector<uint32_t> start(static_cast<size_t>(nx * ny) + 1, 0);
  const auto cells = [&](const Box& b, auto&& fn) {
    for (int64_t y = cy(b.y0); y <= cy(b.y1); ++y) {
      for (int64_t x = cx(b.x0); x <= cx(b.x1); ++x) fn(static_cast<size_t>(y * nx + x));
    }
  };
  for (const Live& l : live) cells(l.box, [&](size_t c) { ++start[c + 1]; });
  for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  std::vector<uint32_t> members(start.back());
  {
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (size_t k = 0; k < live.size(); ++k) {
      cells(live[k].box, [&](size_t c) { members[fill[c]++] = static_cast<uint32_t>(k); });
    }
  }
  std::vector<size_t> ea, eb;
  const auto overlap = [&](const Live& a, const Live& b, const Box& in) {
    ea.clear();
    eb.clear();
    for (size_t k = 0; k < a.ring.n; ++k) {
      if (SegmentMeetsBox(a.ring.At(k), a.ring.At(a.ring.Next(k)), in)) ea.push_back(k);
    }
    for (size_t k = 0; k < b.ring.n; ++k) {
      if (SegmentMeetsBox(b.ring.At(k), b.ring.At(b.ring.Next(k)), in)) eb.push_back(k);
    }
    for (size_t i : ea) {
      const P p = a.ring.At(i), q = a.ring.At(a.ring.Next(i));
      for (size_t j : eb) {
        if (ProperCross(p, q, b.ring.At(j), b.ring.At(b.ring.Next(j)))) return true;
      }
    }
    // No crossing: the outlines only touch, or one lies inside the other.
    // A vertex or edge midpoint of one strictly inside the other tells.
    const auto some_inside = [&](const Ring& r, const std::vector<size_t>& edges, const Ring& other) {
      for (size_t k : edges) {
        const P p = r.At(k), q = r.At(r.Next(k));
        const P mid{(p.x + q.x) / 2, (p.y + q.y) / 2};
        if (InBox(p, in) && StrictlyInside(other, p)) return true;
        if (InBox(mid, in) && StrictlyInside(other, mid)) return true;
      }
      return false;
    };
    if (some_inside(a.ring, ea, b.ring) || some_inside(b.ring, eb, a.ring)) return true;
    // Equal outlines: an inside point of one is inside the other.
    return (a.label.x != INT64_MIN && InBox(a.label, in) && StrictlyInside(b.ring, a.label)) ||
           (b.label.x != INT64_MIN && InBox(b.label, in) && StrictlyInside(a.ring, b.label));
  };
  for (int64_t c = 0; c < nx * ny; ++c) {
    const uint32_t s = start[static_cast<size_t>(c)], e = start[static_cast<size_t>(c) + 1];
    for (uint32_t u = s; u < e; ++u) {
      for (uint32_t w = u + 1; w < e; ++w) {
        const Live& a = live[std::min(members[u], members[w])];
        const Live& b = live[std::max(members[u], members[w])];
        const Box in{std::max(a.box.x0, b.box.x0), std::max(a.box.y0, b.box.y0),
                     std::min(a.box.x1, b.box.x1), std::min(a.box.y1, b.box.y1)};
        if (in.x0 >= in.x1 || in.y0 >= in.y1) continue;  // no common area
        if (cy(in.y0) * nx + cx(in.x0) != c) continue;  // looked at in another cell
        if (!overlap(a, b, in)) continue;
        Finding f = parcel_finding(b.index);
        f.line = d00(b.index);
        f.line2 = d00(a.index);
        f.message = "区画「" + Cp932ToUtf8Lossy(name_of(a.index)) + "」(" + Line(f.line2) +
                    ") と重なっています";
        Add(kOverlap, std::move(f));
      }
    }
  }
}

std::vector<Finding> Checker::SortedFindings() const {
  std::vector<size_t> order(findings_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (finding_file_[a] != finding_file_[b]) return finding_file_[a] < finding_file_[b];
    if (findings_[a].line != findings_[b].line) return findings_[a].line < findings_[b].line;
    return findings_[a].line2 < findings_[b].line2;
  });
  std::vector<Finding> out;
  out.reserve(order.size());
  for (size_t i : order) out.push_back(findings_[i]);
  return out;
}

const ParcelSource* Checker::Source(int32_t fude_index) const {
  if (first_fude_ == 0 || fude_index < first_fude_) return nullptr;
  const size_t k = static_cast<size_t>(fude_index - first_fude_);
  return k < sources_.size() ? &sources_[k] : nullptr;
}

namespace {

// A UTF-8 text as CP932; what CP932 cannot hold becomes 〓.
std::string ToCp932(std::string_view utf8) {
  bool substituted;
  return Utf8ToCp932Substituting(utf8, &substituted);
}

void PutCsvField(std::string* out, std::string_view cp932) {
  *out += '"';
  for (char c : cp932) {
    if (c == '"') *out += '"';
    *out += c;
  }
  *out += '"';
}

}  // namespace

std::string FindingsCsv(const std::vector<Finding>& findings) {
  std::string out = ToCp932("種別,ファイル,行,関連行,対象,内容\r\n");
  for (const Finding& f : findings) {
    PutCsvField(&out, ToCp932(f.kind == FindingKind::kWarning ? "警告" : "情報"));
    out += ',';
    PutCsvField(&out, ToCp932(f.file));
    out += ',';
    if (f.line) out += std::to_string(f.line);
    out += ',';
    if (f.line2) out += std::to_string(f.line2);
    out += ',';
    PutCsvField(&out, f.subject);
    out += ',';
    PutCsvField(&out, ToCp932(f.message));
    out += "\r\n";
  }
  return out;
}

std::string AreasCsv(const SurveyStores& stores, const Checker& checker) {
  std::string out = ToCp932("地番,地積(m2),頂点数,ファイル,行\r\n");
  for (int32_t p = 1; p <= stores.fude.FudeCount(); ++p) {
    const ParcelSource* s = checker.Source(p);
    if (s == nullptr) continue;
    PutCsvField(&out, stores.fude.FudeNameView(stores.fude.Get(p)));
    out += ',';
    out += AreaText(FudeAreaHundredths(stores, p));
    out += ',';
    out += std::to_string(s->corners);
    out += ',';
    PutCsvField(&out, ToCp932(checker.Files()[static_cast<size_t>(s->file)]));
    out += ',';
    out += std::to_string(s->d00_line);
    out += "\r\n";
  }
  return out;
}

std::string FindingText(const Finding& f) {
  std::string s = f.file;
  if (f.line) s += ":" + std::to_string(f.line);
  s += f.kind == FindingKind::kWarning ? ": 警告: " : ": 情報: ";
  if (!f.subject.empty()) s += "「" + Cp932ToUtf8Lossy(f.subject) + "」";
  s += f.message;
  return s;
}

}  // namespace sima2mif
