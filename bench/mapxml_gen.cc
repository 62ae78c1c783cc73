// mapxml_gen: writes a deterministic synthetic municipality of the
// registry's map XML, packed as the registry distributes it: one ZIP
// holding one ZIP per map, each holding one XML document.
//
//   mapxml_gen [--seed N] [--mixed] SIZE OUTDIR
//   mapxml_gen [--seed N] --single PARCELS OUTDIR
//
// SIZE is S (10 maps of 200 parcels), M (20 of 1,000), L (100 of 2,000)
// or MAPSxPARCELS. Writes OUTDIR/SIZE.zip. With --mixed the maps take
// turns at 公共座標9系, 公共座標10系 and 任意座標系 (for --each); without
// it every map is in zone 9. --single writes one bare document of PARCELS
// parcels, OUTDIR/single-PARCELS.xml.
//
// The documents have the published files' shapes: an element a line,
// indented; every boundary point a GM_Point referred to by id; every edge
// of every parcel a curve of its own (neighbours do not share curves),
// some written with direct positions and some running against the ring;
// every 97th lot a parcel with a hole whose inside is a parcel of its own;
// 筆界点 for every point, ten 基準点, four 図郭 per map referring to their
// parcels; one parcel in a hundred a placeholder (地番 地区外…).
#include <zip.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "bench/rng.h"

namespace {

// Millimetres as the files write metres: three decimals.
void Metres(std::string* out, int64_t mm) {
  // 32 bytes hold the longest result: a sign, 16 digits of metres, the point, three decimals and
  // the terminator.
  char buf[32];
  // The sign is split off before dividing, since the metre part of a small negative value is 0 and
  // would lose it: -500 gives m = 500 and is written as -0.500.
  const uint64_t m = mm < 0 ? static_cast<uint64_t>(-mm) : static_cast<uint64_t>(mm);
  std::snprintf(buf, sizeof buf, "%s%" PRIu64 ".%03" PRIu64, mm < 0 ? "-" : "", m / 1000, m % 1000);
  *out += buf;
}

struct Pt {
  int64_t x, y;  // northing, easting (mm), as the file's X and Y
};

// Builds the document of one map. Xml() fills grid_ first, and the helpers then append to s_ in
// document order. The generator is held by reference and shared between maps, so the jitter of a
// map depends on the draws made for the maps before it.
class MapWriter {
 public:
  MapWriter(Rng& rng, int map_index, int parcels, const std::string& crs)
      : rng_(rng), map_(map_index), crs_(crs) {
    // The smallest square that holds the parcels sets the columns, and the rows are rounded up.
    // 200 parcels give 15 columns and 14 rows, so 10 of the 210 cells at the end of the last row
    // stay empty.
    cols_ = 1;
    while (cols_ * cols_ < parcels) ++cols_;
    rows_ = (parcels + cols_ - 1) / cols_;
    parcels_ = parcels;
  }

  std::string Xml();

 private:
  // Corners are numbered row by row with cols_ + 1 to a row, the same stride as in Corner, so
  // grid_[k] has the id P(k + 1). With 15 columns corner (1, 0) is P17.
  std::string PointId(int i, int j) const { return "P" + std::to_string(i * (cols_ + 1) + j + 1); }
  // Valid only once Xml() has filled grid_.
  Pt Corner(int i, int j) const { return grid_[static_cast<size_t>(i * (cols_ + 1) + j)]; }
  // The text goes out as it is, without XML escaping, so a caller must pass finished markup.
  void Line(int depth, const std::string& text) {
    s_.append(static_cast<size_t>(2 * depth), ' ');
    s_ += text;
    s_ += '\n';
  }
  void XY(int depth, const Pt& p) {
    s_.append(static_cast<size_t>(2 * depth), ' ');
    s_ += "<zmn:X>";
    Metres(&s_, p.x);
    s_ += "</zmn:X>\n";
    s_.append(static_cast<size_t>(2 * depth), ' ');
    s_ += "<zmn:Y>";
    Metres(&s_, p.y);
    s_ += "</zmn:Y>\n";
  }
  void Point(const std::string& id, const Pt& p);
  // A curve from a to b (point ids, or positions given directly).
  void Curve(const std::string& id, const std::string& a, const Pt& pa, const std::string& b,
             const Pt& pb);
  // An empty hole means that no interior element is written.
  void Surface(const std::string& id, const std::vector<std::string>& outer,
               const std::vector<std::string>& hole);
  void Ring(const std::vector<std::string>& curves);
  // The curves of a ring through the points (ids, positions), closed.
  std::vector<std::string> RingCurves(const std::vector<std::string>& ids, const std::vector<Pt>& pts);
  void Parcel(int n, const std::string& surface);

  Rng& rng_;
  int map_;
  std::string crs_;
  int cols_ = 0, rows_ = 0, parcels_ = 0;
  std::vector<Pt> grid_;
  // Numbers the curve ids and also decides which curves are reversed or carry direct positions, so
  // an added or dropped curve shifts that pattern for the ones after it.
  int curves_ = 0;
  std::string s_;
};

void MapWriter::Point(const std::string& id, const Pt& p) {
  Line(2, "<zmn:GM_Point id=\"" + id + "\">");
  Line(3, "<zmn:GM_Point.position>");
  Line(4, "<zmn:DirectPosition>");
  XY(5, p);
  Line(4, "</zmn:DirectPosition>");
  Line(3, "</zmn:GM_Point.position>");
  Line(2, "</zmn:GM_Point>");
}

void MapWriter::Curve(const std::string& id, const std::string& a, const Pt& pa,
                      const std::string& b, const Pt& pb) {
  Line(2, "<zmn:GM_Curve id=\"" + id + "\">");
  Line(3, "<zmn:GM_OrientablePrimitive.orientation>+</zmn:GM_OrientablePrimitive.orientation>");
  Line(3, "<zmn:GM_OrientablePrimitive.primitive idref=\"" + id + "\"/>");
  Line(3, "<zmn:GM_Curve.segment>");
  Line(4, "<zmn:GM_LineString>");
  Line(5, "<zmn:GM_LineString.controlPoint>");
  // RingCurves has already counted this curve, so the test goes by its own number: C20, C40 and so
  // on carry coordinates at both ends and refer to no point. C140 is direct and reversed at once.
  const bool direct = curves_ % 20 == 0;
  for (int k = 0; k < 2; ++k) {
    Line(6, "<zmn:GM_PointArray.column>");
    if (direct) {
      Line(7, "<zmn:GM_Position.direct>");
      XY(8, k == 0 ? pa : pb);
      Line(7, "</zmn:GM_Position.direct>");
    } else {
      Line(7, "<zmn:GM_Position.indirect>");
      Line(8, "<zmn:GM_PointRef.point idref=\"" + (k == 0 ? a : b) + "\"/>");
      Line(7, "</zmn:GM_Position.indirect>");
    }
    Line(6, "</zmn:GM_PointArray.column>");
  }
  Line(5, "</zmn:GM_LineString.controlPoint>");
  Line(4, "</zmn:GM_LineString>");
  Line(3, "</zmn:GM_Curve.segment>");
  Line(2, "</zmn:GM_Curve>");
}

// Writes the curves into s_ and returns their ids, so it must run before the surface that uses
// them is begun. ids and pts must have the same length and order.
std::vector<std::string> MapWriter::RingCurves(const std::vector<std::string>& ids,
                                               const std::vector<Pt>& pts) {
  std::vector<std::string> curves;
  for (size_t k = 0; k < ids.size(); ++k) {
    // The last point joins back to the first: with four points, k = 3 gives n = 0.
    const size_t n = (k + 1) % ids.size();
    const std::string id = "C" + std::to_string(++curves_);
    // Some curves run against the ring, as they do in the files.
    if (curves_ % 7 == 0) {
      // Only the order of the two ends changes. The orientation element stays "+", so a reader has
      // to find the direction from the end points.
      Curve(id, ids[n], pts[n], ids[k], pts[k]);
    } else {
      Curve(id, ids[k], pts[k], ids[n], pts[n]);
    }
    // The ids keep the order of the ring, whichever way a curve itself runs.
    curves.push_back(id);
  }
  return curves;
}

void MapWriter::Ring(const std::vector<std::string>& curves) {
  Line(8, "<zmn:GM_Ring>");
  for (const std::string& c : curves) Line(9, "<zmn:GM_CompositeCurve.generator idref=\"" + c + "\"/>");
  Line(8, "</zmn:GM_Ring>");
}

void MapWriter::Surface(const std::string& id, const std::vector<std::string>& outer,
                        const std::vector<std::string>& hole) {
  Line(2, "<zmn:GM_Surface id=\"" + id + "\">");
  Line(3, "<zmn:GM_Surface.patch>");
  Line(4, "<zmn:GM_Polygon>");
  Line(5, "<zmn:GM_Polygon.boundary>");
  Line(6, "<zmn:GM_SurfaceBoundary>");
  Line(7, "<zmn:GM_SurfaceBoundary.exterior>");
  Ring(outer);
  Line(7, "</zmn:GM_SurfaceBoundary.exterior>");
  if (!hole.empty()) {
    Line(7, "<zmn:GM_SurfaceBoundary.interior>");
    Ring(hole);
    Line(7, "</zmn:GM_SurfaceBoundary.interior>");
  }
  Line(6, "</zmn:GM_SurfaceBoundary>");
  Line(5, "</zmn:GM_Polygon.boundary>");
  Line(4, "</zmn:GM_Polygon>");
  Line(3, "</zmn:GM_Surface.patch>");
  Line(2, "</zmn:GM_Surface>");
}

// n is the parcel's position in the list made in Xml(), not its grid cell. The sheets refer to
// parcels by the same number, so the two must stay in step.
void MapWriter::Parcel(int n, const std::string& surface) {
  const std::string id = "H" + std::to_string(n);
  Line(2, "<筆 id=\"" + id + "\">");
  Line(3, "<大字コード>" + std::to_string(100 + map_ % 50) + "</大字コード>");
  Line(3, "<丁目コード>" + std::to_string(n / 500 + 1) + "</丁目コード>");
  Line(3, "<小字コード>0000</小字コード>");
  Line(3, "<予備コード>00</予備コード>");
  Line(3, "<大字名>花見川</大字名>");
  Line(3, "<丁目名>" + std::to_string(n / 500 + 1) + "丁目</丁目名>");
  Line(3, "<小字名>東</小字名>");
  // Three consecutive parcels share a main number: n = 7 gives 3-2. Numbers ending in 99 become
  // placeholders, the first being n = 99.
  const std::string chiban = n % 100 == 99 ? "地区外" + std::to_string(n) : std::to_string(n / 3 + 1) + "-" + std::to_string(n % 3 + 1);
  Line(3, "<地番>" + chiban + "</地番>");
  Line(3, "<精度区分>甲二</精度区分>");
  Line(3, "<座標値種別>図上測量</座標値種別>");
  Line(3, "<形状 idref=\"" + surface + "\"/>");
  Line(2, "</筆>");
}

std::string MapWriter::Xml() {
  const int64_t cell_x = 20000, cell_y = 15000;  // mm
  const bool local = crs_ == "任意座標系";
  // Maps lie ten to a row with a gap of two cells between them. With 14 rows and 15 columns, map
  // 13 starts at x0 = -30000000 + 1 * 16 * 20000 = -29680000 and y0 = 10000000 + 3 * 17 * 15000 =
  // 10765000. Maps in the local system all start at the same origin.
  const int64_t x0 = local ? 1000000 : -30000000 + map_ / 10 * (rows_ + 2) * cell_x;
  const int64_t y0 = local ? 1000000 : 10000000 + map_ % 10 * (cols_ + 2) * cell_y;
  grid_.clear();
  for (int i = 0; i <= rows_; ++i) {
    for (int j = 0; j <= cols_; ++j) {
      // Braces evaluate from left to right, so the draw for x comes before the one for y with any
      // compiler. Drawing in function arguments would leave that order open. The jitter of half a
      // metre is small against the cells, so lots cannot fold over.
      grid_.push_back({x0 + i * cell_x + rng_.Range(-500, 500), y0 + j * cell_y + rng_.Range(-500, 500)});
    }
  }
  s_.clear();
  // A rough size to save reallocations; a longer document still grows the string.
  s_.reserve(static_cast<size_t>(parcels_) * 6000);
  s_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s_ += "<地図 xmlns=\"http://www.moj.go.jp/MINJI/tizuxml\" xmlns:zmn=\"http://www.moj.go.jp/MINJI/tizuzumen\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
  Line(1, "<version>1.0</version>");
  Line(1, "<地図名>花見川" + std::to_string(map_ + 1) + "</地図名>");
  Line(1, "<市区町村コード>12103</市区町村コード>");
  Line(1, "<市区町村名>千葉市花見川区</市区町村名>");
  Line(1, "<座標系>" + crs_ + "</座標系>");
  if (!local) Line(1, "<測地系判別>測量</測地系判別>");
  Line(1, "<空間属性>");
  for (int i = 0; i <= rows_; ++i) {
    for (int j = 0; j <= cols_; ++j) Point(PointId(i, j), Corner(i, j));
  }
  struct Made {
    std::string surface;
    int lot;  // the grid cell it lies in
  };
  // The index in this list becomes the parcel number. An inner parcel follows its lot, so with lot
  // 50 as H50 its inner parcel is H51 and lot 51 becomes H52.
  std::vector<Made> made;
  // Counts through the whole map, so that the Q ids of different holes do not clash.
  int hole_points = 0;
  for (int n = 0; n < parcels_; ++n) {
    const int i = n / cols_, j = n % cols_;
    const std::vector<std::string> ids = {PointId(i, j), PointId(i, j + 1), PointId(i + 1, j + 1), PointId(i + 1, j)};
    // Rows run north and columns east, so the ring goes south-west, south-east, north-east,
    // north-west: counter-clockwise with north up.
    const std::vector<Pt> pts = {Corner(i, j), Corner(i, j + 1), Corner(i + 1, j + 1), Corner(i + 1, j)};
    const std::vector<std::string> outer = RingCurves(ids, pts);
    std::vector<std::string> hole;
    // The first such lot is 50, then 147. A map of 200 lots thus gets two inner parcels on top,
    // 202 in all.
    if (n % 97 == 50) {
      // A hole in the middle of the lot, and the parcel that fills it.
      const Pt c{(pts[0].x + pts[2].x) / 2, (pts[0].y + pts[2].y) / 2};
      std::vector<std::string> hids;
      std::vector<Pt> hpts;
      // A square of 6 m, running the same way round as the outer ring. It stays clear of the lot
      // lines even at the largest jitter.
      for (const Pt d : {Pt{-3000, -3000}, Pt{-3000, 3000}, Pt{3000, 3000}, Pt{3000, -3000}}) {
        hids.push_back("Q" + std::to_string(++hole_points));
        hpts.push_back({c.x + d.x, c.y + d.y});
        Point(hids.back(), hpts.back());
      }
      hole = RingCurves(hids, hpts);
      // The second RingCurves call gives the inner parcel curves of its own over the same points.
      // Being an argument, it has written them before Surface opens its element.
      Surface("S" + std::to_string(n) + "i", RingCurves(hids, hpts), {});
    }
    Surface("S" + std::to_string(n), outer, hole);
    made.push_back({"S" + std::to_string(n), n});
    if (!hole.empty()) made.push_back({"S" + std::to_string(n) + "i", n});
  }
  Line(1, "</空間属性>");
  Line(1, "<主題属性>");
  for (size_t k = 0; k < made.size(); ++k) Parcel(static_cast<int>(k), made[k].surface);
  for (int i = 0; i <= rows_; ++i) {
    for (int j = 0; j <= cols_; ++j) {
      Line(2, "<筆界点>");
      // The factor keeps the numbers of different maps apart while a map has no more than 100,000
      // corners. Corner (1, 0) of map 2 with 15 columns is 200017.
      Line(3, "<点番名>" + std::to_string(map_ * 100000 + i * (cols_ + 1) + j + 1) + "</点番名>");
      Line(3, "<形状 idref=\"" + PointId(i, j) + "\"/>");
      Line(2, "</筆界点>");
    }
  }
  for (int k = 0; k < 10; ++k) {
    Line(2, "<基準点>");
    Line(3, "<名称>T" + std::to_string(k + 1) + "</名称>");
    // The remainders keep the picks inside the grid; a small map may name a corner twice. With 14
    // rows and 15 columns, k = 3 picks corner (3, 5), which is P54.
    Line(3, "<形状 idref=\"" + PointId(k % (rows_ + 1), (k * 7) % (cols_ + 1)) + "\"/>");
    Line(3, "<基準点種別>街区多角点</基準点種別>");
    Line(3, "<埋標区分>金属標</埋標区分>");
    Line(2, "</基準点>");
  }
  Line(1, "</主題属性>");
  // Four sheets, the quadrants of the map, each referring to its parcels.
  const int half_r = (rows_ + 1) / 2, half_c = (cols_ + 1) / 2;
  for (int q = 0; q < 4; ++q) {
    // The ranges are half open, so a lot on the dividing line falls in one sheet only. With a
    // single row or column the second half is empty, and its sheets are written without parcels.
    const int r0 = q / 2 * half_r, r1 = q / 2 ? rows_ : half_r, c0 = q % 2 * half_c, c1 = q % 2 ? cols_ : half_c;
    Line(1, "<図郭>");
    Line(2, "<地図番号>" + std::to_string(map_ + 1) + "-" + std::to_string(q + 1) + "</地図番号>");
    Line(2, "<縮尺分母>500</縮尺分母>");
    Line(2, "<方位不明フラグ>false</方位不明フラグ>");
    // The sheet corners come from the grid without jitter, so boundary points may lie up to half a
    // metre outside. Their order must match names below.
    const Pt corners[4] = {{x0 + r0 * cell_x, y0 + c0 * cell_y}, {x0 + r0 * cell_x, y0 + c1 * cell_y},
                           {x0 + r1 * cell_x, y0 + c1 * cell_y}, {x0 + r1 * cell_x, y0 + c0 * cell_y}};
    const char* const names[4] = {"左下座標", "右下座標", "右上座標", "左上座標"};
    for (int k = 0; k < 4; ++k) {
      Line(2, std::string("<") + names[k] + ">");
      XY(3, corners[k]);
      Line(2, std::string("</") + names[k] + ">");
    }
    Line(2, "<地図種類>地図</地図種類>");
    Line(2, "<地図分類>地図に準ずる図面</地図分類>");
    Line(2, "<地図材質>ポリエステル・フィルム</地図材質>");
    Line(2, "<地図作成年月日>");
    Line(3, "<年>1985</年>");
    Line(3, "<月>3</月>");
    Line(3, "<日>1</日>");
    Line(2, "</地図作成年月日>");
    for (size_t k = 0; k < made.size(); ++k) {
      // An inner parcel carries the cell of its lot, so both land in the same sheet.
      const int i = made[k].lot / cols_, j = made[k].lot % cols_;
      if (i >= r0 && i < r1 && j >= c0 && j < c1) Line(2, "<筆参照 idref=\"H" + std::to_string(k) + "\"/>");
    }
    Line(1, "</図郭>");
  }
  s_ += "</地図>\n";
  // The move empties the member without copying a large string; s_ is cleared at the start of
  // Xml().
  return std::move(s_);
}

// A ZIP in memory holding the named members (deflated).
std::string Zip(const std::vector<std::pair<std::string, std::string>>& members) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
  // zip_close gives up the archive's reference to the source. This extra one keeps the finished
  // bytes readable afterwards, and the zip_source_free at the end releases it.
  zip_source_keep(src);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &error);
  for (const auto& [name, bytes] : members) {
    // libzip reads the data only in zip_close, so it needs a copy that lives until then. It frees
    // the copy with free(), hence malloc; the extra byte avoids a request of size zero for an
    // empty member.
    void* copy = std::malloc(bytes.size() + 1);
    std::memcpy(copy, bytes.data(), bytes.size());
    zip_source_t* data = zip_source_buffer(za, copy, bytes.size(), 1);
    zip_file_add(za, name.c_str(), data, ZIP_FL_ENC_UTF_8);
  }
  // The members are compressed and the archive is written here, so errors in the data show up at
  // this point.
  if (zip_close(za) != 0) {
    std::fprintf(stderr, "mapxml_gen: cannot make a ZIP\n");
    std::exit(1);
  }
  zip_source_open(src);
  zip_stat_t st;
  zip_source_stat(src, &st);
  std::string out(static_cast<size_t>(st.size), '\0');
  zip_source_read(src, out.data(), st.size);
  zip_source_close(src);
  zip_source_free(src);
  return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // fclose belongs to the test because buffered bytes may fail to reach the disk only then.
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "mapxml_gen: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

int Usage() {
  std::fprintf(stderr,
               "usage: mapxml_gen [--seed N] [--mixed] S|M|L|MAPSxPARCELS OUTDIR\n"
               "       mapxml_gen [--seed N] --single PARCELS OUTDIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t seed = 1;
  bool mixed = false, single = false;
  int i = 1;
  // Options must come before the two plain arguments. A --seed without a value matches no branch
  // and ends in the usage text.
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string a = argv[i];
    if (a == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--mixed") {
      mixed = true;
    } else if (a == "--single") {
      single = true;
    } else {
      return Usage();
    }
  }
  if (argc - i != 2) return Usage();
  const std::string size = argv[i], dir = argv[i + 1];
  // The result is not looked at: the directory may exist already, and if it cannot be made,
  // WriteFile stops the program.
  mkdir(dir.c_str(), 0777);
  // One generator serves all maps in turn, so their order is part of what a seed stands for.
  Rng rng(seed);
  // This branch returns before mixed is looked at, so --mixed has no effect with --single.
  if (single) {
    MapWriter w(rng, 0, std::atoi(size.c_str()), "公共座標9系");
    WriteFile(dir + "/single-" + size + ".xml", w.Xml());
    return 0;
  }
  int maps = 0, parcels = 0;
  if (size == "S") { maps = 10; parcels = 200; }
  else if (size == "M") { maps = 20; parcels = 1000; }
  else if (size == "L") { maps = 100; parcels = 2000; }
  else if (std::sscanf(size.c_str(), "%dx%d", &maps, &parcels) != 2 || maps < 1 || parcels < 1) return Usage();
  std::vector<std::pair<std::string, std::string>> inner;
  uint64_t xml_bytes = 0;
  for (int m = 0; m < maps; ++m) {
    const char* crs = !mixed ? "公共座標9系" : m % 3 == 0 ? "公共座標9系" : m % 3 == 1 ? "公共座標10系" : "任意座標系";
    // A fresh writer for each map restarts the curve ids at C1; ids are unique within a document,
    // not across the archive.
    MapWriter w(rng, m, parcels, crs);
    const std::string name = "12103-0400-" + std::to_string(m + 1);
    std::string xml = w.Xml();
    xml_bytes += xml.size();
    // The inner archives stay in memory until the outer one is built from them.
    inner.emplace_back(name + ".zip", Zip({{name + ".xml", xml}}));
  }
  const std::string outer = Zip(inner);
  WriteFile(dir + "/" + size + (mixed ? "-mixed" : "") + ".zip", outer);
  std::printf("%d maps, %d parcels a map, %.1f MB of XML, %.1f MB zipped\n", maps, parcels,
              static_cast<double>(xml_bytes) / 1e6, static_cast<double>(outer.size()) / 1e6);
  return 0;
}
