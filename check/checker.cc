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
  const __int128 d = static_cast<__int128>(b.x - a.x) * (c.y - a.y) -
                     static_cast<__int128>(b.y - a.y) * (c.x - a.x);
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

// p strictly inside the closed ring r (r.back() == r.front()), by the
// non-zero winding rule; a point on the outline is not inside.
bool StrictlyInside(const std::vector<P>& r, const P& p) {
  int wn = 0;
  for (size_t i = 0; i + 1 < r.size(); ++i) {
    const P& a = r[i];
    const P& b = r[i + 1];
    if (OnSegment(a, b, p)) return false;
    if (a.y <= p.y) {
      if (b.y > p.y && Orient(a, b, p) > 0) ++wn;
    } else if (b.y <= p.y && Orient(a, b, p) < 0) {
      --wn;
    }
  }
  return wn != 0;
}

struct Box {
  int64_t x0, y0, x1, y1;
};

Box BoxOf(const std::vector<P>& r) {
  Box b{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  for (const P& p : r) {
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

// Finds a proper crossing of two edges of the closed ring r; returns the
// two edges' first vertices (i < j) or false.
bool FindSelfCrossing(const std::vector<P>& r, size_t* ei, size_t* ej) {
  const size_t m = r.size() - 1;  // edges
  if (m < 4) return false;
  if (m <= 64) {
    for (size_t i = 0; i < m; ++i) {
      for (size_t j = i + 2; j < m; ++j) {
        if (ProperCross(r[i], r[i + 1], r[j], r[j + 1])) {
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
  const auto left = [&](size_t i) { return std::min(r[i].x, r[i + 1].x); };
  const auto right = [&](size_t i) { return std::max(r[i].x, r[i + 1].x); };
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return left(a) < left(b); });
  std::vector<size_t> active;
  for (size_t e : order) {
    const int64_t x = left(e);
    size_t keep = 0;
    for (size_t a : active) {
      if (right(a) < x) continue;
      active[keep++] = a;
      if (ProperCross(r[a], r[a + 1], r[e], r[e + 1])) {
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
  struct PointDef {
    int32_t x, y, number;
    uint32_t line;
    uint32_t name_ofs;
    uint8_t name_len;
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
    std::string name;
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
  std::vector<PointDef> points;  // every A01, in order
  std::string names;
  int32_t first_vtx = 0;  // FudeVtxStore index of the file's first vertex
  std::vector<Vertex> vertices;  // by FudeVtxStore index - first_vtx
  std::vector<Block> blocks;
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
  fs.points.push_back({p.x, p.y, p.number, static_cast<uint32_t>(p.line),
                       static_cast<uint32_t>(fs.names.size()), static_cast<uint8_t>(p.name.size())});
  fs.names.append(p.name);
}

void Checker::OnBlockStart(int64_t line, std::string_view name, int32_t type) {
  FileState& fs = *file_;
  if (fs.in_block) {
    const FileState::Block& open = fs.blocks.back();
    Finding f;
    f.line = line;
    f.line2 = open.d00_line;
    f.subject = open.name;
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
  b.name = std::string(name);
  fs.blocks.push_back(std::move(b));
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
  if (fs.vertices.size() <= k) fs.vertices.resize(k + 1);
  fs.vertices[k] = {static_cast<uint32_t>(line), number};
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
    f.subject = open.name;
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
  // The definitions in force: the last A01 of each number.
  std::vector<FileState::PointDef> defs;
  defs.reserve(fs.points.size());
  for (const FileState::PointDef& d : fs.points) {
    if (fs.last_line[d.number] == d.line) defs.push_back(d);
  }
  fs.points.clear();
  fs.points.shrink_to_fit();
  const auto name = [&](const FileState::PointDef& d) {
    return std::string_view(fs.names.data() + d.name_ofs, d.name_len);
  };

  int64_t min_x = INT64_MAX, min_y = INT64_MAX, max_x = INT64_MIN, max_y = INT64_MIN;
  for (const FileState::PointDef& d : defs) {
    min_x = std::min<int64_t>(min_x, d.x);
    min_y = std::min<int64_t>(min_y, d.y);
    max_x = std::max<int64_t>(max_x, d.x);
    max_y = std::max<int64_t>(max_y, d.y);
    if (std::llabs(d.x) > kZoneReach || std::llabs(d.y) > kZoneReach) {
      Finding f;
      f.line = d.line;
      f.subject = PointSubject(d.number, name(d));
      f.message = "座標が平面直角座標系の原点から 300 km 以上離れています (X=" + Coord3(d.y) +
                  ", Y=" + Coord3(d.x) + ")";
      f.place = FindingPlace::kPoint;
      f.x = d.x;
      f.y = d.y;
      Add(kOutOfZone, std::move(f));
    }
  }

  // Identical coordinates: sorted by (x, y, line), each point after the
  // first of its group is named with the first.
  std::sort(defs.begin(), defs.end(), [](const auto& a, const auto& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.line < b.line;
  });
  for (size_t i = 1, first = 0; i < defs.size(); ++i) {
    if (defs[i].x != defs[first].x || defs[i].y != defs[first].y) {
      first = i;
      continue;
    }
    Finding f;
    f.line = defs[i].line;
    f.line2 = defs[first].line;
    f.subject = PointSubject(defs[i].number, name(defs[i]));
    f.message = "点番号 " + std::to_string(defs[first].number) + " (" + Line(defs[first].line) +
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

  // Per parcel: the ring in doubled coordinates without repeated points,
  // closed; empty when the parcel is too small to be an area.
  std::vector<std::vector<P>> rings(count);
  std::vector<Box> boxes(count);
  std::vector<P> labels(count);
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
    Finding base;
    base.subject = stores_.fude.FudeName(r);
    base.place = FindingPlace::kParcel;
    base.fude_index = p;
    std::vector<P>& ring = rings[i];
    ring.reserve(static_cast<size_t>(n) + 1);
    for (int32_t k = 0; k < n; ++k) {
      const P q{2 * int64_t{v[k].X}, 2 * int64_t{v[k].Y}};
      if (!ring.empty() && ring.back() == q) {
        Finding f = base;
        f.line = vline(r.FirstVtx + k);
        f.line2 = vline(r.FirstVtx + k - 1);
        f.message = "同じ位置の点が続いています (" + Line(f.line2) + " と " + Line(f.line) + ")";
        Add(kRepeatedPoint, std::move(f));
        continue;
      }
      ring.push_back(q);
    }
    std::vector<P> distinct = ring;
    std::sort(distinct.begin(), distinct.end(),
              [](const P& a, const P& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    const size_t corners = static_cast<size_t>(std::unique(distinct.begin(), distinct.end()) -
                                               distinct.begin());
    if (corners < 3) {
      Finding f = base;
      f.line = d00(i);
      f.message = "区画の異なる頂点が 3 点未満です (" + std::to_string(corners) + " 点)";
      Add(kFewVertices, std::move(f));
      ring.clear();
      continue;
    }
    if (RingTwiceArea(v, n) == 0) {
      Finding f = base;
      f.line = d00(i);
      f.message = "区画の面積が 0 です";
      Add(kZeroArea, std::move(f));
      ring.clear();
      continue;
    }
    ring.push_back(ring.front());
    size_t ei, ej;
    if (FindSelfCrossing(ring, &ei, &ej)) {
      // Back from ring positions to the parcel's vertices, for their lines.
      std::vector<int64_t> lines;
      lines.reserve(ring.size());
      for (int32_t k = 0; k < n; ++k) {
        if (k > 0 && v[k].X == v[k - 1].X && v[k].Y == v[k - 1].Y) continue;
        lines.push_back(vline(r.FirstVtx + k));
      }
      const auto edge_end = [&](size_t e) { return e + 1 < lines.size() ? lines[e + 1] : lines[0]; };
      Finding f = base;
      f.line = lines[ei];
      f.line2 = lines[ej];
      f.message = "区画の辺 (" + Line(lines[ei]) + "～" + std::to_string(edge_end(ei)) + ") と辺 (" +
                  Line(lines[ej]) + "～" + std::to_string(edge_end(ej)) + ") が交差しています";
      f.place = FindingPlace::kSegment;
      f.x = static_cast<int32_t>(ring[ei].x / 2);
      f.y = static_cast<int32_t>(ring[ei].y / 2);
      f.x2 = static_cast<int32_t>(ring[ei + 1].x / 2);
      f.y2 = static_cast<int32_t>(ring[ei + 1].y / 2);
      Add(kSelfCrossing, std::move(f));
    }
    boxes[i] = BoxOf(ring);
    labels[i] = P{2 * int64_t{r.LabelX}, 2 * int64_t{r.LabelY}};
    if (!StrictlyInside(ring, labels[i])) labels[i] = P{INT64_MIN, INT64_MIN};
  }

  // Two parcels with the same name.
  std::vector<size_t> by_name;
  by_name.reserve(count);
  for (size_t i = 0; i < count; ++i) by_name.push_back(i);
  const auto name_of = [&](size_t i) {
    return stores_.fude.FudeNameView(stores_.fude.Get(first + static_cast<int32_t>(i)));
  };
  std::stable_sort(by_name.begin(), by_name.end(),
                   [&](size_t a, size_t b) { return name_of(a) < name_of(b); });
  for (size_t k = 1, head = 0; k < by_name.size(); ++k) {
    if (name_of(by_name[k]) != name_of(by_name[head])) {
      head = k;
      continue;
    }
    const size_t i = by_name[k];
    Finding f;
    f.line = d00(i);
    f.line2 = d00(by_name[head]);
    f.subject = std::string(name_of(i));
    f.message = "同じ地番の区画が " + Line(f.line2) + " にもあります";
    f.place = FindingPlace::kParcel;
    f.fude_index = first + static_cast<int32_t>(i);
    Add(kSameName, std::move(f));
  }

  // Overlaps: parcels whose boxes meet share a cell of a uniform grid;
  // each pair is looked at only in the cell of its boxes' common corner.
  std::vector<size_t> live;
  for (size_t i = 0; i < count; ++i) {
    if (!rings[i].empty()) live.push_back(i);
  }
  if (live.size() < 2) return;
  Box all{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  long double sum_w = 0, sum_h = 0;
  for (size_t i : live) {
    const Box& b = boxes[i];
    all.x0 = std::min(all.x0, b.x0);
    all.y0 = std::min(all.y0, b.y0);
    all.x1 = std::max(all.x1, b.x1);
    all.y1 = std::max(all.y1, b.y1);
    sum_w += static_cast<long double>(b.x1 - b.x0);
    sum_h += static_cast<long double>(b.y1 - b.y0);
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
  for (size_t i : live) {
    for (int64_t y = cy(boxes[i].y0); y <= cy(boxes[i].y1); ++y) {
      for (int64_t x = cx(boxes[i].x0); x <= cx(boxes[i].x1); ++x) ++start[static_cast<size_t>(y * nx + x) + 1];
    }
  }
  for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  std::vector<uint32_t> members(start.back());
  {
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (size_t i : live) {
      for (int64_t y = cy(boxes[i].y0); y <= cy(boxes[i].y1); ++y) {
        for (int64_t x = cx(boxes[i].x0); x <= cx(boxes[i].x1); ++x) {
          members[fill[static_cast<size_t>(y * nx + x)]++] = static_cast<uint32_t>(i);
        }
      }
    }
  }
  const auto overlap = [&](size_t a, size_t b, const Box& in) {
    const std::vector<P>& ra = rings[a];
    const std::vector<P>& rb = rings[b];
    std::vector<size_t> ea, eb;
    for (size_t k = 0; k + 1 < ra.size(); ++k) {
      if (SegmentMeetsBox(ra[k], ra[k + 1], in)) ea.push_back(k);
    }
    for (size_t k = 0; k + 1 < rb.size(); ++k) {
      if (SegmentMeetsBox(rb[k], rb[k + 1], in)) eb.push_back(k);
    }
    for (size_t i : ea) {
      for (size_t j : eb) {
        if (ProperCross(ra[i], ra[i + 1], rb[j], rb[j + 1])) return true;
      }
    }
    // No crossing: the outlines only touch, or one lies inside the other.
    // A vertex or edge midpoint of one strictly inside the other tells.
    const auto some_inside = [&](const std::vector<P>& r, const std::vector<size_t>& edges,
                                 const std::vector<P>& other) {
      for (size_t k : edges) {
        const P mid{(r[k].x + r[k + 1].x) / 2, (r[k].y + r[k + 1].y) / 2};
        if (InBox(r[k], in) && StrictlyInside(other, r[k])) return true;
        if (InBox(mid, in) && StrictlyInside(other, mid)) return true;
      }
      return false;
    };
    if (some_inside(ra, ea, rb) || some_inside(rb, eb, ra)) return true;
    // Equal outlines: an inside point of one is inside the other.
    return (labels[a].x != INT64_MIN && InBox(labels[a], in) && StrictlyInside(rb, labels[a])) ||
           (labels[b].x != INT64_MIN && InBox(labels[b], in) && StrictlyInside(ra, labels[b]));
  };
  for (int64_t c = 0; c < nx * ny; ++c) {
    const uint32_t s = start[static_cast<size_t>(c)], e = start[static_cast<size_t>(c) + 1];
    for (uint32_t u = s; u < e; ++u) {
      for (uint32_t w = u + 1; w < e; ++w) {
        const size_t a = std::min(members[u], members[w]), b = std::max(members[u], members[w]);
        const Box in{std::max(boxes[a].x0, boxes[b].x0), std::max(boxes[a].y0, boxes[b].y0),
                     std::min(boxes[a].x1, boxes[b].x1), std::min(boxes[a].y1, boxes[b].y1)};
        if (in.x0 >= in.x1 || in.y0 >= in.y1) continue;  // no common area
        if (cy(in.y0) * nx + cx(in.x0) != c) continue;  // looked at in another cell
        if (!overlap(a, b, in)) continue;
        Finding f;
        f.line = d00(b);
        f.line2 = d00(a);
        f.subject = std::string(name_of(b));
        f.message = "区画「" + Cp932ToUtf8Lossy(name_of(a)) + "」(" + Line(f.line2) + ") と重なっています";
        f.place = FindingPlace::kParcel;
        f.fude_index = first + static_cast<int32_t>(b);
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
