// sima_gen: writes a deterministic synthetic SIMA file for benchmarks, and
// the same points and parcels as CSV files (UTF-8, WKT geometry) that GDAL's
// ogr2ogr can turn into MapInfo tables.
//
//   sima_gen [--seed N] SIZE OUTDIR
//
// SIZE is S (10,000 points), M (100,000), L (999,999: every point number the
// format allows) or a point count from 20 to 999,999. The outputs are
//   OUTDIR/SIZE.sim                      CP932, CR LF
//   OUTDIR/SIZE_csv/boundary_points.csv  筆界点: points that parcels use
//   OUTDIR/SIZE_csv/control_points.csv   図根点: every other point
//   OUTDIR/SIZE_csv/parcels.csv          調査後: one polygon per parcel
// each CSV with a .csvt file of column types. The CSV rows carry the values
// that sima2mif writes into its MID files, in the same order; the column
// names are romanised, since GDAL's MapInfo driver mangles Japanese ones.
//
// The land is a town of blocks (街区) separated by roads. A block is a grid
// of lots whose corners are shared with the neighbouring lots; some lots
// join two or three cells (wide lots, L shapes), and the lot lines carry
// extra boundary points, some pushed off the straight line, so that the
// parcels have 4 to 12 vertices and are convex or concave. About one
// parcel is made per five points; the points that no parcel uses are
// control and traverse points along the roads.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

#include "bench/rng.h"
#include "core/cp932.h"

namespace {

// A piece of text in both encodings.
struct Text {
  std::string utf8;
  std::string cp932;
};

Text MakeText(const std::string& utf8) {
  Text t;
  t.utf8 = utf8;
  if (!sima2mif::Utf8ToCp932(utf8, &t.cp932)) {
    std::fprintf(stderr, "sima_gen: cannot convert \"%s\" to CP932\n", utf8.c_str());
    std::exit(1);
  }
  return t;
}

void Append(Text* t, const Text& piece) {
  t->utf8 += piece.utf8;
  t->cp932 += piece.cp932;
}

void AppendAscii(Text* t, std::string_view ascii) {
  t->utf8 += ascii;
  t->cp932 += ascii;
}

// Full-width digits (０..９): CP932 0x82 0x4F.., UTF-8 U+FF10...
void AppendWideNumber(Text* t, int64_t n) {
  std::string digits = std::to_string(n);
  for (char d : digits) {
    int v = d - '0';
    t->cp932 += static_cast<char>(0x82);
    t->cp932 += static_cast<char>(0x4F + v);
    t->utf8 += static_cast<char>(0xEF);
    t->utf8 += static_cast<char>(0xBC);
    t->utf8 += static_cast<char>(0x90 + v);
  }
}

// Trailing blanks up to `width` CP932 bytes, as surveying programs pad names.
void PadTo(Text* t, size_t width) {
  if (t->cp932.size() >= width) return;
  size_t n = width - t->cp932.size();
  t->cp932.append(n, ' ');
  t->utf8.append(n, ' ');
}

struct Pieces {
  Text kui = MakeText("境界杭");
  Text byo = MakeText("境界鋲");
  Text kinzoku = MakeText("金属標");
  Text konkuri = MakeText("ｺﾝｸﾘｰﾄ杭");
  Text plastic = MakeText("プラ杭");
  Text zukon = MakeText("図根点");
  Text ip = MakeText("ＩＰ");
  Text tamen = MakeText("多角点");
  Text aza[6] = {MakeText("字東山"), MakeText("字西浦"), MakeText("字北原"),
                 MakeText("字南田"), MakeText("字中島"), MakeText("字表町")};
  Text title = MakeText("ベンチマーク用合成データ");
  Text zahyo = MakeText("座標ﾃﾞｰﾀ");
  Text kukaku = MakeText("区画ﾃﾞｰﾀ");
};

// One point of the file. Coordinates in millimetres (thousandths of a
// metre); `north` is the SIMA X value, `east` the SIMA Y value.
struct Point {
  int32_t north = 0;
  int32_t east = 0;
  int32_t elevation = 0;
  bool has_elevation = true;
  bool boundary = false;
  int32_t number = 0;
  Text name;
};

struct Lot {
  std::vector<int32_t> ring;  // indices into the boundary point list
  Text name;
};

// The width of the roads between blocks, in millimetres.
constexpr int64_t kRoad = 6000;

struct Layout {
  std::vector<Point> boundary;  // in the order they are numbered
  std::vector<Lot> lots;
};

Text BoundaryName(Rng& rng, const Pieces& p, int64_t serial) {
  Text t;
  int64_t pick = rng.Range(0, 99);
  if (pick < 55) {
    Append(&t, p.kui);
    AppendAscii(&t, std::to_string(serial));
  } else if (pick < 70) {
    Append(&t, p.byo);
    AppendAscii(&t, std::to_string(serial));
  } else if (pick < 78) {
    Append(&t, p.kinzoku);
    AppendAscii(&t, std::to_string(serial));
  } else if (pick < 84) {
    Append(&t, p.konkuri);
    AppendAscii(&t, std::to_string(serial % 1000));
  } else if (pick < 88) {
    Append(&t, p.plastic);
    AppendAscii(&t, std::to_string(serial % 10000));
  } else {
    // A seven-digit boundary-point id that looks like a number.
    AppendAscii(&t, std::to_string(1000000 + serial % 9000000));
  }
  PadTo(&t, 12);
  return t;
}

Text ControlName(Rng& rng, const Pieces& p, int64_t serial) {
  Text t;
  int64_t pick = rng.Range(0, 99);
  if (pick < 40) {
    AppendAscii(&t, "T." + std::to_string(serial));
  } else if (pick < 70) {
    Append(&t, p.zukon);
    AppendAscii(&t, std::to_string(serial));
  } else if (pick < 85) {
    Append(&t, p.ip);
    AppendWideNumber(&t, serial % 1000);
  } else if (pick < 95) {
    Append(&t, p.tamen);
    AppendAscii(&t, std::to_string(serial));
  } else {
    AppendAscii(&t, "NO." + std::to_string(serial % 1000));
  }
  PadTo(&t, 12);
  return t;
}

// One block: cols x rows cells, lots made of 1, 2 or 3 cells.
void AddBlock(Rng& rng, const Pieces& pieces, int64_t north0, int64_t east0,
              int cols, int rows, const std::vector<int64_t>& widths,
              const std::vector<int64_t>& depths, int64_t* lot_serial,
              Layout* out) {
  const int ncols = cols + 1;
  auto node_id = [ncols](int c, int r) { return r * ncols + c; };

  // Corner nodes, jittered by up to 0.6 m.
  std::vector<int32_t> node_point(static_cast<size_t>((cols + 1) * (rows + 1)));
  int64_t north = north0;
  for (int r = 0; r <= rows; ++r) {
    int64_t east = east0;
    for (int c = 0; c <= cols; ++c) {
      Point pt;
      pt.north = static_cast<int32_t>(north + rng.Range(-600, 600));
      pt.east = static_cast<int32_t>(east + rng.Range(-600, 600));
      pt.boundary = true;
      node_point[static_cast<size_t>(node_id(c, r))] =
          static_cast<int32_t>(out->boundary.size());
      out->boundary.push_back(std::move(pt));
      if (c < cols) east += widths[static_cast<size_t>(c)];
    }
    if (r < rows) north += depths[static_cast<size_t>(r)];
  }

  // Which lot each cell belongs to.
  std::vector<int> cell_lot(static_cast<size_t>(cols * rows), -1);
  auto cell = [cols](int c, int r) { return static_cast<size_t>(r * cols + c); };
  std::vector<std::vector<std::pair<int, int>>> lot_cells;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (cell_lot[cell(c, r)] >= 0) continue;
      std::vector<std::pair<int, int>> cells{{c, r}};
      bool free_right = c + 1 < cols && cell_lot[cell(c + 1, r)] < 0;
      bool free_up = r + 1 < rows && cell_lot[cell(c, r + 1)] < 0;
      bool free_diag = free_right && free_up && cell_lot[cell(c + 1, r + 1)] < 0;
      int64_t pick = rng.Range(0, 99);
      if (free_diag && pick < 9) {
        // An L of three cells of the 2 x 2 square; the fourth stays free.
        std::pair<int, int> square[4] = {{c, r}, {c + 1, r}, {c, r + 1}, {c + 1, r + 1}};
        int64_t left_out = rng.Range(1, 3);
        cells.clear();
        for (int i = 0; i < 4; ++i) {
          if (i != left_out) cells.push_back(square[i]);
        }
      } else if (free_right && pick < 20) {
        cells.push_back({c + 1, r});
      }
      int id = static_cast<int>(lot_cells.size());
      for (auto [cc, rr] : cells) cell_lot[cell(cc, rr)] = id;
      lot_cells.push_back(cells);
    }
  }

  // Rings of corner nodes: the counter-clockwise edges of the lot's cells
  // that no other cell of the lot shares, chained end to start.
  std::vector<std::vector<int>> rings(lot_cells.size());
  for (size_t l = 0; l < lot_cells.size(); ++l) {
    std::vector<std::pair<int, int>> edges;
    for (auto [c, r] : lot_cells[l]) {
      int a = node_id(c, r), b = node_id(c + 1, r);
      int d = node_id(c, r + 1), e = node_id(c + 1, r + 1);
      edges.insert(edges.end(), {{a, b}, {b, e}, {e, d}, {d, a}});
    }
    std::unordered_map<int, int> next;  // start node -> end node
    for (auto [s, t] : edges) {
      bool inside = std::find(edges.begin(), edges.end(), std::make_pair(t, s)) != edges.end();
      if (!inside) next[s] = t;
    }
    int start = next.begin()->first;
    for (auto& [s, t] : next) start = std::min(start, s);
    int n = start;
    do {
      rings[l].push_back(n);
      n = next.at(n);
    } while (n != start);
  }

  // Extra points on the lot lines, at most 12 vertices per lot. An edge is
  // decided once and shared by the lots on both sides of it.
  std::vector<int> budget(lot_cells.size());
  for (size_t l = 0; l < rings.size(); ++l) budget[l] = 12 - static_cast<int>(rings[l].size());
  std::unordered_map<int64_t, int> edge_lot;  // directed edge -> lot
  for (size_t l = 0; l < rings.size(); ++l) {
    const auto& ring = rings[l];
    for (size_t i = 0; i < ring.size(); ++i) {
      int s = ring[i], t = ring[(i + 1) % ring.size()];
      edge_lot[static_cast<int64_t>(s) * 1000000 + t] = static_cast<int>(l);
    }
  }
  std::unordered_map<int64_t, std::vector<int32_t>> extra;  // s<t edge -> points s..t
  for (size_t l = 0; l < rings.size(); ++l) {
    const auto& ring = rings[l];
    for (size_t i = 0; i < ring.size(); ++i) {
      int s = ring[i], t = ring[(i + 1) % ring.size()];
      int lo = std::min(s, t), hi = std::max(s, t);
      int64_t key = static_cast<int64_t>(lo) * 1000000 + hi;
      if (extra.count(key)) continue;
      auto other = edge_lot.find(static_cast<int64_t>(t) * 1000000 + s);
      int k = static_cast<int>(rng.Range(0, 4)) / 2 + (rng.Chance(15) ? 1 : 0);
      k = std::min(k, budget[l]);
      if (other != edge_lot.end()) k = std::min(k, budget[static_cast<size_t>(other->second)]);
      budget[l] -= k;
      if (other != edge_lot.end()) budget[static_cast<size_t>(other->second)] -= k;
      std::vector<int32_t>& pts = extra[key];
      // Copies: the point list grows below.
      const Point from = out->boundary[static_cast<size_t>(node_point[static_cast<size_t>(lo)])];
      const Point to = out->boundary[static_cast<size_t>(node_point[static_cast<size_t>(hi)])];
      int64_t dn = static_cast<int64_t>(to.north) - from.north;
      int64_t de = static_cast<int64_t>(to.east) - from.east;
      double len = std::sqrt(static_cast<double>(dn * dn + de * de));
      bool bent = rng.Chance(45);
      for (int j = 0; j < k; ++j) {
        // Along the edge at about (j+1)/(k+1), pushed sideways when bent.
        int64_t permille = (j + 1) * 1000 / (k + 1) + rng.Range(-50, 50);
        int64_t side = bent ? rng.Range(200, 1200) * (rng.Chance(50) ? 1 : -1) : 0;
        Point pt;
        pt.north = static_cast<int32_t>(
            from.north + dn * permille / 1000 +
            static_cast<int64_t>(std::llround(static_cast<double>(side) * static_cast<double>(de) / len)));
        pt.east = static_cast<int32_t>(
            from.east + de * permille / 1000 -
            static_cast<int64_t>(std::llround(static_cast<double>(side) * static_cast<double>(dn) / len)));
        pt.boundary = true;
        pts.push_back(static_cast<int32_t>(out->boundary.size()));
        out->boundary.push_back(std::move(pt));
      }
    }
  }

  // The lots, each ring starting at its lowest corner node.
  for (size_t l = 0; l < rings.size(); ++l) {
    Lot lot;
    const auto& ring = rings[l];
    for (size_t i = 0; i < ring.size(); ++i) {
      int s = ring[i], t = ring[(i + 1) % ring.size()];
      lot.ring.push_back(node_point[static_cast<size_t>(s)]);
      const auto& pts = extra.at(static_cast<int64_t>(std::min(s, t)) * 1000000 + std::max(s, t));
      if (s < t) {
        lot.ring.insert(lot.ring.end(), pts.begin(), pts.end());
      } else {
        lot.ring.insert(lot.ring.end(), pts.rbegin(), pts.rend());
      }
    }
    ++*lot_serial;
    int64_t pick = rng.Range(0, 99);
    if (pick < 80) {
      AppendAscii(&lot.name, std::to_string(100 + *lot_serial / 7) + "-" +
                                 std::to_string(1 + *lot_serial % 7));
    } else if (pick < 95) {
      Append(&lot.name, pieces.aza[rng.Range(0, 5)]);
      AppendAscii(&lot.name, std::to_string(100 + *lot_serial / 7) + "-" +
                                 std::to_string(1 + *lot_serial % 7));
    } else {
      AppendAscii(&lot.name, std::to_string(100 + *lot_serial / 7));
    }
    out->lots.push_back(std::move(lot));
  }
}

Layout MakeLayout(Rng& rng, const Pieces& pieces, int64_t target_lots) {
  Layout layout;
  // The town spreads east over about the square root of its area, then
  // starts the next row of blocks further north.
  double area_m2 = static_cast<double>(target_lots) * 380.0 * 1.3;
  int64_t town_width = static_cast<int64_t>(std::sqrt(area_m2)) * 1000 + 60000;
  const int64_t north_origin = -41234567;  // SIMA X of the town's south edge
  const int64_t east_origin = -3456789;    // SIMA Y of its west edge
  int64_t north = north_origin, east = east_origin, row_depth = 0;
  int64_t lot_serial = 0;
  while (static_cast<int64_t>(layout.lots.size()) < target_lots) {
    int cols = static_cast<int>(rng.Range(4, 10));
    int rows = static_cast<int>(rng.Range(2, 3));
    std::vector<int64_t> widths(static_cast<size_t>(cols)), depths(static_cast<size_t>(rows));
    int64_t width = 0, depth = 0;
    for (auto& w : widths) width += (w = rng.Range(10000, 18000));
    for (auto& d : depths) depth += (d = rng.Range(18000, 30000));
    if (east + width > east_origin + town_width) {
      east = east_origin;
      north += row_depth + kRoad;
      row_depth = 0;
    }
    AddBlock(rng, pieces, north, east, cols, rows, widths, depths, &lot_serial, &layout);
    east += width + kRoad;
    row_depth = std::max(row_depth, depth);
  }
  return layout;
}

// The display form of a coordinate in millimetres: -12345.678.
std::string Fixed3(int64_t v) {
  char buf[32];
  uint64_t a = v < 0 ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
  std::snprintf(buf, sizeof buf, "%s%" PRIu64 ".%03" PRIu64, v < 0 ? "-" : "", a / 1000, a % 1000);
  return buf;
}

std::string RightAligned(const std::string& s, size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// Writes a file in large pieces; exits with a message on failure.
class Output {
 public:
  explicit Output(const std::string& path) : path_(path), f_(std::fopen(path.c_str(), "wb")) {
    if (!f_) Fail();
    buf_.reserve(1 << 20);
  }
  ~Output() { Close(); }
  Output& operator<<(std::string_view s) {
    buf_ += s;
    if (buf_.size() >= (1 << 20)) Flush();
    return *this;
  }
  void Close() {
    if (!f_) return;
    Flush();
    if (std::fclose(f_) != 0) Fail();
    f_ = nullptr;
  }
  uint64_t Bytes() const { return bytes_; }

 private:
  void Flush() {
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size()) Fail();
    bytes_ += buf_.size();
    buf_.clear();
  }
  [[noreturn]] void Fail() {
    std::fprintf(stderr, "sima_gen: %s: %s\n", path_.c_str(), std::strerror(errno));
    std::exit(1);
  }
  std::string path_;
  std::FILE* f_;
  std::string buf_;
  uint64_t bytes_ = 0;
};

void MakeDir(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "sima_gen: %s: %s\n", path.c_str(), std::strerror(errno));
    std::exit(1);
  }
}

std::string CsvText(const std::string& utf8) { return "\"" + utf8 + "\""; }

int Usage() {
  std::fprintf(stderr,
               "usage: sima_gen [--seed N] SIZE OUTDIR\n"
               "  SIZE: S (10,000 points), M (100,000), L (999,999) or a point count\n"
               "        from 20 to 999999\n"
               "  writes OUTDIR/SIZE.sim and OUTDIR/SIZE_csv/*.csv\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t seed = 20240501;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "-h" || a == "--help") {
      return Usage();
    } else {
      args.push_back(a);
    }
  }
  if (args.size() != 2) return Usage();
  const std::string& size = args[0];
  int64_t points;
  if (size == "S") {
    points = 10000;
  } else if (size == "M") {
    points = 100000;
  } else if (size == "L") {
    points = 999999;
  } else {
    char* end;
    points = std::strtoll(size.c_str(), &end, 10);
    if (*end != '\0' || points < 20 || points > 999999) return Usage();
  }
  const std::string dir = args[1];
  MakeDir(dir);
  const std::string csv_dir = dir + "/" + size + "_csv";
  MakeDir(csv_dir);

  Pieces pieces;
  Rng rng(seed ^ static_cast<uint64_t>(points));
  Layout layout = MakeLayout(rng, pieces, points / 5);
  int64_t nb = static_cast<int64_t>(layout.boundary.size());
  int64_t nc = points - nb;
  if (nc < 0) {
    std::fprintf(stderr, "sima_gen: %" PRId64 " points are too few for the parcels\n", points);
    return 1;
  }

  // All points in number order: the control points are spread evenly among
  // the boundary points, each a few metres off its neighbour, in the road.
  std::vector<Point> all;
  all.reserve(static_cast<size_t>(points));
  std::vector<int32_t> boundary_number(static_cast<size_t>(nb));
  int64_t control_serial = 0;
  for (int64_t i = 0; i < nb; ++i) {
    int64_t controls = (i + 1) * nc / nb - i * nc / nb;
    const Point& b = layout.boundary[static_cast<size_t>(i)];
    for (int64_t j = 0; j < controls; ++j) {
      Point c;
      c.north = static_cast<int32_t>(b.north + rng.Range(-4000, 4000));
      c.east = static_cast<int32_t>(b.east + rng.Range(-4000, 4000));
      c.name = ControlName(rng, pieces, ++control_serial);
      all.push_back(std::move(c));
    }
    Point p = b;
    p.name = BoundaryName(rng, pieces, i + 1);
    boundary_number[static_cast<size_t>(i)] = static_cast<int32_t>(all.size() + 1);
    all.push_back(std::move(p));
  }
  for (size_t i = 0; i < all.size(); ++i) {
    Point& p = all[i];
    p.number = static_cast<int32_t>(i + 1);
    p.has_elevation = !rng.Chance(12);
    p.elevation = static_cast<int32_t>(rng.Range(5000, 85000));
  }

  // The SIMA file.
  const std::string sim_path = dir + "/" + size + ".sim";
  Output sim(sim_path);
  sim << "G00,01," << pieces.title.cp932 << ",\r\n";
  sim << "Z00," << pieces.zahyo.cp932 << ",\r\n";
  sim << "A00,\r\n";
  std::string line;
  for (const Point& p : all) {
    line = "A01,";
    line += RightAligned(std::to_string(p.number), 6);
    line += ',';
    line += p.name.cp932;
    line += ',';
    line += RightAligned(Fixed3(p.north), 12);
    line += ',';
    line += RightAligned(Fixed3(p.east), 12);
    line += ',';
    if (p.has_elevation) line += RightAligned(Fixed3(p.elevation), 9);
    line += ",\r\n";
    sim << line;
  }
  sim << "A99,\r\n";
  sim << "Z00," << pieces.kukaku.cp932 << ",\r\n";
  int64_t vertices = 0;
  int min_vtx = 1 << 30, max_vtx = 0;
  for (size_t l = 0; l < layout.lots.size(); ++l) {
    const Lot& lot = layout.lots[l];
    line = "D00,";
    line += RightAligned(std::to_string(l + 1), 6);
    line += ',';
    line += lot.name.cp932;
    line += ",1,\r\n";
    for (int32_t b : lot.ring) {
      const Point& p = all[static_cast<size_t>(boundary_number[static_cast<size_t>(b)] - 1)];
      line += "B01,";
      line += RightAligned(std::to_string(p.number), 6);
      line += ',';
      line += p.name.cp932;
      line += ",\r\n";
    }
    line += "D99,\r\n";
    sim << line;
    vertices += static_cast<int64_t>(lot.ring.size());
    min_vtx = std::min(min_vtx, static_cast<int>(lot.ring.size()));
    max_vtx = std::max(max_vtx, static_cast<int>(lot.ring.size()));
  }
  sim << "A99,END\r\n";
  sim.Close();

  // The CSV files: the values sima2mif writes into its MID rows.
  {
    Output csv(csv_dir + "/boundary_points.csv");
    Output(csv_dir + "/boundary_points.csvt")
        << "WKT,Integer,String(20),Real(15.3),Real(15.3),Real(10.3),Integer,Integer,"
           "Integer,String(6),Integer,Integer,Date\r\n";
    csv << "WKT,ID,NAME,X,Y,HYOKO,KUBUN,HYOSHIKI,ZAISHITSU,SOKURYO_YM,SOKURYO_HOSHIKI,"
           "SHUTOKU,KENYO\r\n";
    int64_t id = 0;
    for (const Point& p : all) {
      if (!p.boundary) continue;
      std::string x = Fixed3(p.east), y = Fixed3(p.north);
      csv << "\"POINT (" + x + " " + y + ")\"," + std::to_string(++id) + "," +
                 CsvText(p.name.utf8) + "," + x + "," + y + ",0.000,0,0,0,\"\",0,0,\r\n";
    }
  }
  {
    Output csv(csv_dir + "/control_points.csv");
    Output(csv_dir + "/control_points.csvt")
        << "WKT,Integer,String(20),String(20),Real(15.3),Real(15.3),Real(10.3),Integer,"
           "Integer,Integer,Integer,String(6),Integer\r\n";
    csv << "WKT,ID,NAME,SEIKI_NAME,X,Y,HYOKO,SHUBETSU,TOKYU,HYOSHIKI,ZAISHITSU,SOKURYO_YM,"
           "SOKUTEI_HOSHIKI\r\n";
    int64_t id = 0;
    for (const Point& p : all) {
      if (p.boundary) continue;
      std::string x = Fixed3(p.east), y = Fixed3(p.north);
      csv << "\"POINT (" + x + " " + y + ")\"," + std::to_string(++id) + "," +
                 CsvText(p.name.utf8) + "," + CsvText(p.name.utf8) + "," + x + "," + y +
                 ",0.000,0,0,0,0,\"\",0\r\n";
    }
  }
  {
    Output csv(csv_dir + "/parcels.csv");
    Output(csv_dir + "/parcels.csvt")
        << "WKT,Integer,Integer,Integer,Integer,String(20),Integer,String(20),String(20),"
           "Integer,String(20),String(20),Integer,String(50),Integer,Real,String(15),"
           "String(52),String(100)\r\n";
    csv << "WKT,ID,MAE_ID,GO_ID,OAZA_CODE,OAZA,KOAZA_CODE,KOAZA,CHIBAN,CHIMOKU_CODE,CHIMOKU,"
           "SHUKUSHAKU,ZOKUSEI_FLAG,BIKO,SAGYO_FLAG,CHISEKI,SHOYUSHA_CODE,SHOYUSHA,"
           "SHOYUSHA_JUSHO\r\n";
    for (size_t l = 0; l < layout.lots.size(); ++l) {
      const Lot& lot = layout.lots[l];
      std::string wkt = "\"POLYGON ((";
      for (size_t i = 0; i <= lot.ring.size(); ++i) {
        int32_t b = lot.ring[i % lot.ring.size()];
        const Point& p = layout.boundary[static_cast<size_t>(b)];
        if (i > 0) wkt += ',';
        wkt += Fixed3(p.east) + " " + Fixed3(p.north);
      }
      wkt += "))\"";
      csv << wkt + "," + std::to_string(l + 1) + ",,,,\"\",,\"\"," + CsvText(lot.name.utf8) +
                 ",,\"\",\"\",0,\"\",0,0,\"\",\"\",\"\"\r\n";
    }
  }

  std::printf("%s: %" PRId64 " points (%" PRId64 " boundary, %" PRId64
              " control), %zu parcels, %" PRId64 " vertices (%d to %d a parcel), %" PRIu64
              " bytes\n",
              sim_path.c_str(), points, nb, nc, layout.lots.size(), vertices, min_vtx,
              max_vtx, sim.Bytes());
  return 0;
}
