/*
 * Draws the stores, findings and residuals of a source as one SVG document, appended to the
 * caller's string. Write first fits a frame around the data and decides from the counts which
 * names, symbols and tooltips to drop; every later step reads that frame and those flags. The
 * layers then follow back to front, because SVG paints in document order. Map positions go through
 * the frame's U and V, page sizes through Px, and names and messages through the escaping writer.
 * Parcel names and point names share one occupancy grid, so whichever is placed first keeps its
 * room.
 */
#include "map/svg_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/cp932.h"
#include "geometry/area.h"

namespace sima2mif {

namespace {

constexpr const char* kRed = "#e00000";
constexpr const char* kParcelFill = "#fff1bd";
constexpr const char* kParcelStroke = "#8a6a14";
constexpr const char* kBoundaryColour = "#1f4e9c";
constexpr const char* kControlColour = "#0a7d2c";
constexpr const char* kResidualColour = "#b0009c";
constexpr int kResidualPx = 60;  // the largest residual's arrow, about

// Page layout in pixels at 100 % zoom.
constexpr int kMarginLeft = 80;
constexpr int kMarginTop = 84;
constexpr int kMarginRight = 250;
constexpr int kMarginBottom = 44;
constexpr int kPad = 16;         // inside the frame, around the data
// Boxes are tested in whole cells, so two names in the same cell count as overlapping even when a
// pixel or two lies between them. A smaller cell packs names tighter at the cost of more cells to
// test.
constexpr int kGridCell = 4;     // the label occupancy grid's cell
constexpr int kMinNamePx = 7;    // a parcel name smaller than this is left out
constexpr int kMaxNamePx = 22;
constexpr int kPointNamePx = 10;

// The whole document goes through this: numbers are written without
// snprintf, text is escaped for XML.
class Svg {
 public:
  // Holds a reference, so the string must outlive the writer. What the string already holds stays
  // in front.
  explicit Svg(std::string* out) : out_(*out) {}

  Svg& operator<<(std::string_view s) {
    out_.append(s);
    return *this;
  }
  Svg& operator<<(char c) {
    out_.push_back(c);
    return *this;
  }
  Svg& operator<<(int64_t v) {
    // The digits are filled in from the back. The largest magnitude, 2 to the 63rd, has 19 digits,
    // so 24 bytes hold it with its sign.
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    // The magnitude is taken in unsigned arithmetic because negating the smallest int64_t would
    // overflow.
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
      *--p = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (v < 0) *--p = '-';
    out_.append(p, static_cast<size_t>(end - p));
    return *this;
  }
  // Without this overload a plain int would be ambiguous between the char and the int64_t
  // overload. Other integer types, such as size_t, are cast to int64_t by the callers for the same
  // reason.
  Svg& operator<<(int v) { return *this << static_cast<int64_t>(v); }

  // UTF-8 text, escaped; characters that XML does not allow are dropped.
  void Text(std::string_view utf8) {
    for (char c : utf8) {
      unsigned char u = static_cast<unsigned char>(c);
      switch (c) {
        case '&': out_ += "&amp;"; break;
        case '<': out_ += "&lt;"; break;
        case '>': out_ += "&gt;"; break;
        case '"': out_ += "&quot;"; break;
        default:
          // Control bytes below 0x20 are dropped, newline and tab excepted, since a single one
          // could make the document ill-formed. Bytes from 0x80 up pass unchanged, so the input
          // must already be UTF-8.
          if (u < 0x20 && c != '\n' && c != '\t') break;
          out_.push_back(c);
      }
    }
  }
  // CP932 bytes from the stores, as UTF-8 text.
  void Name(std::string_view cp932) {
    // An ASCII name has the same bytes in UTF-8, so it skips the conversion and the extra string.
    bool ascii = std::all_of(cp932.begin(), cp932.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
      Text(cp932);
    } else {
      Text(Cp932ToUtf8Lossy(cp932));
    }
  }
  // A coordinate in thousandths as metres with three decimals.
  void Metres(int32_t v) {
    // Widened before negating, so that the smallest int32_t has a magnitude. The sign is written
    // apart from the digits: -500 has 0 whole metres and would otherwise lose it, but comes out as
    // -0.500.
    int64_t a = v < 0 ? -static_cast<int64_t>(v) : v;
    if (v < 0) out_.push_back('-');
    *this << a / 1000 << '.';
    int64_t f = a % 1000;
    out_.push_back(static_cast<char>('0' + f / 100));
    out_.push_back(static_cast<char>('0' + f / 10 % 10));
    out_.push_back(static_cast<char>('0' + f % 10));
  }

  std::string& str() { return out_; }

 private:
  std::string& out_;
};

// The width of a UTF-8 text in em: half for ASCII and half-width katakana.
double TextEm(std::string_view utf8) {
  double em = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // Continuation bytes are skipped, so a character counts once, at its lead byte. The result is
    // an estimate for choosing sizes and boxes, not a measurement of the font: "12-3" gives 4 ×
    // 0.6 = 2.4.
    if ((c & 0xC0) == 0x80) continue;
    if (c < 0x80) {
      em += 0.6;
    } else if (c == 0xEF && i + 2 < utf8.size() &&
               ((static_cast<unsigned char>(utf8[i + 1]) == 0xBD &&
                 static_cast<unsigned char>(utf8[i + 2]) >= 0xA1) ||
                static_cast<unsigned char>(utf8[i + 1]) == 0xBE)) {
      em += 0.6;  // U+FF61..U+FF9F
    } else {
      em += 1.0;
    }
  }
  return em;
}

// The result is already escaped, so callers write it with << and must not pass it through Text
// again.
std::string NameUtf8(std::string_view cp932) {
  std::string out;
  Svg svg(&out);
  svg.Name(cp932);
  return out;
}

// The largest of 1, 2, 5 times a power of ten that is at most v (v >= 1).
int64_t NiceFloor(int64_t v) {
  // p grows to the largest power of ten not above v; comparing with v / 10 keeps the product from
  // overflowing. For 380, p is 100; 500 is too much, so the answer is 200. For 7, p is 1 and the
  // answer is 5.
  int64_t p = 1;
  while (p <= v / 10) p *= 10;
  if (5 * p <= v) return 5 * p;
  if (2 * p <= v) return 2 * p;
  return p;
}

// Twice the signed area of a ring, in square thousandths.
double TwiceArea(const FudeVtxStore& vtxs, int32_t first, int32_t count) {
  // Sums a fan of triangles from the first vertex. Taking coordinates relative to that vertex
  // keeps the products small, so large survey coordinates cost no precision. A repeated closing
  // vertex adds a triangle of zero area and does no harm. The sign follows the ring's direction.
  if (count < 3) return 0;
  const TFudeVtxRec& o = vtxs.Get(first);
  double sum = 0;
  for (int32_t i = 1; i + 1 < count; ++i) {
    const TFudeVtxRec& a = vtxs.Get(first + i);
    const TFudeVtxRec& b = vtxs.Get(first + i + 1);
    double ax = static_cast<double>(int64_t{a.X} - o.X), ay = static_cast<double>(int64_t{a.Y} - o.Y);
    double bx = static_cast<double>(int64_t{b.X} - o.X), by = static_cast<double>(int64_t{b.Y} - o.Y);
    sum += ax * by - bx * ay;
  }
  return sum;
}

// The stretch of the line through (x, y) inside the outline made of the
// ring first..first+count-1 that holds (x, y): its length in thousandths,
// along x (horizontal) or along y. 0 when the point lies in no stretch.
double InsideStretch(const FudeVtxStore& vtxs, int32_t first, int32_t count, int64_t x,
                     int64_t y, bool horizontal) {
  // Cuts the ring with a line through the point and keeps the nearest crossing on either side. The
  // edge from the last vertex back to the first is not added, so the ring must repeat its first
  // vertex. For a 10 m square from 0 to 10000 and a point at x 3000, the horizontal crossings are
  // 0 and 10000 and the result is 10000.
  double below = -1e300, above = 1e300;  // nearest crossings on either side
  int crossings_below = 0;
  for (int32_t i = 0; i + 1 < count; ++i) {
    const TFudeVtxRec& a = vtxs.Get(first + i);
    const TFudeVtxRec& b = vtxs.Get(first + i + 1);
    // Along the line the coordinate t runs, across it s stays at `at`.
    int64_t as = horizontal ? a.Y : a.X, bs = horizontal ? b.Y : b.X;
    int64_t at_ = horizontal ? a.X : a.Y, bt = horizontal ? b.X : b.Y;
    int64_t s0 = horizontal ? y : x, t0 = horizontal ? x : y;
    // Skips edges with both ends on the same side, among them edges parallel to the line, so bs -
    // as is never zero in the division below.
    if ((as > s0) == (bs > s0)) continue;  // half-open: no double count at vertices
    double t = static_cast<double>(at_) + static_cast<double>(bt - at_) *
                                              static_cast<double>(s0 - as) /
                                              static_cast<double>(bs - as);
    // A crossing exactly at the point counts as below, so one crossing is never counted on both
    // sides.
    if (t <= static_cast<double>(t0)) {
      ++crossings_below;
      below = std::max(below, t);
    } else {
      above = std::min(above, t);
    }
  }
  // An odd number of crossings below means that the point is inside. An even number, or nothing
  // above, gives 0, which ParcelNames takes as the sign to fall back to the parcel's box.
  if (crossings_below % 2 == 0 || above == 1e300) return 0;
  return above - below;
}

// Cells of the page that a name already covers, so that names do not overlap.
class Occupancy {
 public:
  Occupancy(int width_px, int height_px)
      : cols_(width_px / kGridCell + 1), rows_(height_px / kGridCell + 1),
        cells_(static_cast<size_t>(cols_) * static_cast<size_t>(rows_), false) {}

  // Takes the box (pixels from the frame's top left) if it is free and
  // inside the page.
  bool Take(double x0, double y0, double x1, double y1) {
    // Floor, not a bare cast: a cast would turn -0.5 into cell 0 and let a box that sticks out on
    // the left or top pass as inside. With floor it becomes -1 and is refused below.
    int c0 = static_cast<int>(std::floor(x0 / kGridCell));
    int r0 = static_cast<int>(std::floor(y0 / kGridCell));
    int c1 = static_cast<int>(std::floor(x1 / kGridCell));
    int r1 = static_cast<int>(std::floor(y1 / kGridCell));
    if (c0 < 0 || r0 < 0 || c1 >= cols_ || r1 >= rows_) return false;
    for (int r = r0; r <= r1; ++r) {
      for (int c = c0; c <= c1; ++c) {
        if (cells_[Index(r, c)]) return false;
      }
    }
    // Cells are marked only after the whole box was found free, so a refused box leaves no trace.
    // PointNames depends on this when it tries a second place for the same name.
    for (int r = r0; r <= r1; ++r) {
      for (int c = c0; c <= c1; ++c) cells_[Index(r, c)] = true;
    }
    return true;
  }

 private:
  size_t Index(int r, int c) const {
    return static_cast<size_t>(r) * static_cast<size_t>(cols_) + static_cast<size_t>(c);
  }
  int cols_, rows_;
  std::vector<bool> cells_;
};

// The mapping from the stores' thousandths to SVG user units: the frame's
// top left is (0, 0), y grows southward.
struct Frame {
  int64_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;  // data box, thousandths
  // A power of ten, chosen by MakeFrame. It sets how finely positions are rounded, while upx alone
  // sets how large the drawing appears.
  int64_t unit = 1;   // thousandths per user unit
  int64_t upx = 1;    // user units per pixel
  int64_t pad = 0;    // user units between the frame and the data box
  int64_t width = 0, height = 0;  // the frame, user units

  // Rounds to the nearest unit. With min_x 1000, unit 10 and pad 80, x 1234 gives (234 + 5) / 10 =
  // 23, plus 80 is 103. V measures down from max_y instead, which puts north at the top.
  int64_t U(int64_t x) const { return (x - min_x + unit / 2) / unit + pad; }
  int64_t V(int64_t y) const { return (max_y - y + unit / 2) / unit + pad; }
  int64_t Px(double px) const { return static_cast<int64_t>(std::llround(px * static_cast<double>(upx))); }
  double ToPx(int64_t units) const { return static_cast<double>(units) / static_cast<double>(upx); }
  // The frame's edges in thousandths.
  int64_t LeftX() const { return min_x - pad * unit; }
  // The inverse of U at the frame's right edge. The padding is in user units and has to be
  // multiplied by unit to become thousandths, as in the other three edges.
  int64_t RightX() const { return min_x + (width - pad) * unit; }
  int64_t TopY() const { return max_y + pad * unit; }
  int64_t BottomY() const { return max_y - (height - pad) * unit; }
};

// Gathers the extent of points, parcels, sheets and placed findings, then picks the units. Records
// are numbered from 1, hence the loops from 1 to Count inclusive.
Frame MakeFrame(const SurveyStores& stores, const std::vector<Finding>& findings,
                int32_t frame_px) {
  int64_t min_x = INT64_MAX, min_y = INT64_MAX, max_x = INT64_MIN, max_y = INT64_MIN;
  auto add = [&](int64_t x, int64_t y) {
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  };
  const auto& ftens = stores.ften.Records();
  for (int32_t i = 1; i <= ftens.Count(); ++i) add(ftens.At(i).X, ftens.At(i).Y);
  const auto& ztens = stores.zten.Records();
  for (int32_t i = 1; i <= ztens.Count(); ++i) add(ztens.At(i).X, ztens.At(i).Y);
  const auto& fudes = stores.fude.Records();
  for (int32_t i = 1; i <= fudes.Count(); ++i) {
    const TFudeRec& f = fudes.At(i);
    // A parcel without vertices has no extent to show, so its box is kept out of the frame.
    if (f.VtxCount == 0) continue;
    add(f.MinX, f.MinY);
    add(f.MaxX, f.MaxY);
  }
  for (int32_t i = 1; i <= stores.sheet.SheetCount(); ++i) {
    const TSheetRec& s = stores.sheet.Get(i);
    for (int k = 0; k < 4; ++k) add(s.X[k], s.Y[k]);
  }
  // Findings count too, so that a mark away from the other data still falls inside the frame.
  for (const Finding& f : findings) {
    const int points = PlacePoints(f.place);
    if (points >= 1) add(f.x, f.y);
    if (points == 2) add(f.x2, f.y2);
  }
  // The minimum is still above the maximum when nothing was added. The box then becomes the single
  // point (0, 0), which the widening below gives a size.
  if (min_x > max_x) min_x = max_x = min_y = max_y = 0;

  // At least 10 m across, and neither side thinner than a quarter of the other.
  int64_t ext = std::max<int64_t>({max_x - min_x, max_y - min_y, 10000});
  auto widen = [ext](int64_t* lo, int64_t* hi) {
    // For data 100 m by 10 m, ext is 100000 and want 25000, so the short side grows by 15000, half
    // on either end. The data stays centred, and an odd remainder goes to the upper end.
    int64_t want = ext / 4;
    if (*hi - *lo >= want) return;
    int64_t grow = want - (*hi - *lo);
    *lo -= grow / 2;
    *hi += grow - grow / 2;
  };
  widen(&min_x, &max_x);
  widen(&min_y, &max_y);

  Frame fr;
  fr.min_x = min_x;
  fr.max_x = max_x;
  fr.min_y = min_y;
  fr.max_y = max_y;
  while (ext / (fr.unit * 10) >= 20000) fr.unit *= 10;
  // The loop above leaves the longer side below 200000 units. For 300 m, ext is 300000, unit
  // becomes 10 and span 30000; with a frame_px of 900, upx is 34. Rounding upx up keeps the data's
  // longer side within frame_px pixels, to which the padding is added.
  int64_t span = (ext + fr.unit - 1) / fr.unit;
  fr.upx = std::max<int64_t>(1, (span + frame_px - 1) / std::max(1, frame_px));
  fr.pad = kPad * fr.upx;
  fr.width = (max_x - min_x + fr.unit - 1) / fr.unit + 2 * fr.pad;
  fr.height = (max_y - min_y + fr.unit - 1) / fr.unit + 2 * fr.pad;
  return fr;
}

class MapWriter {
 public:
  // Keeps references to the source and the options, so both must outlive the writer. The stores
  // pointer is dereferenced here and must not be null, while a null findings pointer just leaves
  // the list empty.
  MapWriter(const MapSource& src, const MapOptions& opt, std::string* out)
      : src_(src), opt_(opt), stores_(*src.stores), svg_(out) {
    if (src.findings) findings_ = *src.findings;
  }

  MapReport Write();

 private:
  void Head();
  void Sheets();
  void Parcels();
  // A parcel's outer ring and holes as one path; a ring as a subpath.
  void ParcelPath(int32_t index);
  void RingPath(int32_t first, int32_t count);
  void Points();
  // A point's tooltip: its kind and name, then its survey coordinates (the
  // SIMA X first), closing the element `tag`.
  void PointTitle(const char* kind, std::string_view name, int32_t x, int32_t y, const char* tag);
  void ParcelNames();
  void PointNames();
  void Findings();
  // The fit's control points and their residuals, and the factor by which
  // the arrows are enlarged.
  void Residuals();
  int64_t ResidualFactor() const;
  void Grid();
  void FrameAndTicks();
  // A tick about every fifth of the longer side, in whole metres (thousandths).
  int64_t TickStep() const {
    int64_t ext = std::max(fr_.RightX() - fr_.LeftX(), fr_.TopY() - fr_.BottomY());
    // Dividing thousandths by 5000 gives a fifth of the side in whole metres. For 316000 this is
    // 63, rounded down to 50, so the step is 50 m. The lower limit of 1 keeps the step from
    // becoming zero, which would make the tick loops endless.
    return NiceFloor(std::max<int64_t>(1, ext / 5000)) * 1000;
  }
  void Title();
  void Legend();

  int64_t Px(double px) const { return fr_.Px(px); }

  const MapSource& src_;
  const MapOptions& opt_;
  const SurveyStores& stores_;
  std::vector<Finding> findings_;
  Svg svg_;
  Frame fr_;
  MapReport rep_;
  int64_t page_w_px_ = 0, page_h_px_ = 0;
  // Points into findings_, which therefore must not change once Head has filled this. Legend lists
  // these entries.
  std::vector<const Finding*> file_findings_;  // without a place on the map
  // Set by Write only while the names are being placed, and owned there.
  Occupancy* occupancy_ = nullptr;
};

// Fixes the page size and opens the svg element, so the frame must be ready before it. It also
// collects the findings that Legend lists later, because their number affects the page's height.
void MapWriter::Head() {
  for (const Finding& f : findings_) {
    if (f.place == FindingPlace::kNone) file_findings_.push_back(&f);
  }
  int64_t frame_w_px = (fr_.width + fr_.upx - 1) / fr_.upx;
  int64_t frame_h_px = (fr_.height + fr_.upx - 1) / fr_.upx;
  // Must keep up with the rows Legend writes: 18 pixels for each listed finding, at most five and
  // one line for the rest, and 26 for the residual row. A taller legend needs a larger number
  // here, or a short map would cut off its end.
  int64_t legend_h = 330 + 18 * static_cast<int64_t>(std::min<size_t>(file_findings_.size(), 6)) +
                     (src_.residuals.empty() ? 0 : 26);
  page_w_px_ = kMarginLeft + frame_w_px + kMarginRight;
  page_h_px_ = kMarginTop + std::max(frame_h_px + kMarginBottom, legend_h);
  // Width and height are in pixels but the viewBox is in user units, upx to a pixel. It starts at
  // minus the margins, which puts the frame's top left corner at (0, 0).
  svg_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << page_w_px_
       << "\" height=\"" << page_h_px_ << "\" viewBox=\"" << -Px(kMarginLeft) << ' '
       << -Px(kMarginTop) << ' ' << page_w_px_ * fr_.upx << ' ' << page_h_px_ * fr_.upx
       << "\" font-family=\"'Yu Gothic UI','Meiryo','IPAPGothic','IPAGothic','Noto Sans CJK JP',sans-serif\">\n";
  svg_ << "<title>";
  for (size_t i = 0; i < src_.input_files.size(); ++i) {
    if (i) svg_ << "、";
    svg_.Text(InputFileName(src_.input_files[i]));
  }
  svg_ << "</title>\n";
  svg_ << "<rect x=\"" << -Px(kMarginLeft) << "\" y=\"" << -Px(kMarginTop) << "\" width=\""
       << page_w_px_ * fr_.upx << "\" height=\"" << page_h_px_ * fr_.upx
       << "\" fill=\"#ffffff\"/>\n";
}

void MapWriter::RingPath(int32_t first, int32_t count) {
  if (count == 0) return;
  const FudeVtxStore& vtxs = stores_.fude_vtx;
  // Steps are differences between rounded positions, not rounded differences, so rounding errors
  // do not add up along a long ring.
  int64_t u = fr_.U(vtxs.Get(first).X), v = fr_.V(vtxs.Get(first).Y);
  svg_ << 'M' << u << ' ' << v;
  bool first_step = true;
  // z closes the ring: its repeated first vertex is left out.
  int32_t n = count;
  const TFudeVtxRec& a = vtxs.Get(first);
  const TFudeVtxRec& b = vtxs.Get(first + n - 1);
  if (n > 1 && a.X == b.X && a.Y == b.Y) --n;
  for (int32_t i = 1; i < n; ++i) {
    const TFudeVtxRec& p = vtxs.Get(first + i);
    int64_t nu = fr_.U(p.X), nv = fr_.V(p.Y);
    int64_t du = nu - u, dv = nv - v;
    // Vertices that fall on the same unit as the last one written add nothing to the picture. The
    // position stays as it is, so the next step still starts from the right place.
    if (du == 0 && dv == 0) continue;
    if (first_step) {
      svg_ << 'l';
      first_step = false;
    } else if (du >= 0) {
      // A minus sign separates numbers by itself, so a space is written only before a value that
      // is not negative. The steps (5, 3), (-2, 4), (1, -1) become "l5 3-2 4 1-1". With many
      // vertices this saves much of the file's size.
      svg_ << ' ';
    }
    svg_ << du;
    if (dv >= 0) svg_ << ' ';
    svg_ << dv;
    u = nu;
    v = nv;
  }
  svg_ << 'z';
}

// Writes path data only; the caller opens and closes the element, which lets Parcels and Findings
// draw the same outline in different styles. For holes to stay open the caller must also set the
// even-odd fill rule.
void MapWriter::ParcelPath(int32_t index) {
  const TFudeRec& f = stores_.fude.Get(index);
  if (f.VtxCount == 0) return;
  RingPath(f.FirstVtx, f.VtxCount);
  for (int32_t h = f.FirstHole; h < f.FirstHole + f.HoleCount; ++h) {
    RingPath(stores_.fude_vtx.Hole(h).FirstVtx, stores_.fude_vtx.Hole(h).VtxCount);
  }
}

void MapWriter::Sheets() {
  const SheetStore& sheets = stores_.sheet;
  if (sheets.SheetCount() == 0) return;
  svg_ << "<g id=\"sheets\" fill=\"none\" stroke=\"#9db4cc\" stroke-width=\"" << Px(1)
       << "\" stroke-dasharray=\"" << Px(6) << ' ' << Px(4) << "\">\n";
  for (int32_t i = 1; i <= sheets.SheetCount(); ++i) {
    const TSheetRec& r = sheets.Get(i);
    svg_ << "<path d=\"";
    for (int k = 0; k < 4; ++k) svg_ << (k == 0 ? 'M' : 'L') << fr_.U(r.X[k]) << ' ' << fr_.V(r.Y[k]);
    svg_ << "z\"/>\n";
  }
  svg_ << "</g>\n<g id=\"sheet-numbers\" fill=\"#7f9bb8\" font-size=\"" << Px(12) << "\">\n";
  // A second pass, because the numbers need their own group: a fill colour and no dashed outline.
  for (int32_t i = 1; i <= sheets.SheetCount(); ++i) {
    const TSheetRec& r = sheets.Get(i);
    // Inside the upper left corner.
    svg_ << "<text x=\"" << fr_.U(r.X[3]) + Px(4) << "\" y=\"" << fr_.V(r.Y[3]) + Px(14) << "\">";
    svg_.Name(sheets.SheetNameView(r));
    svg_ << "</text>\n";
  }
  svg_ << "</g>\n";
}

void MapWriter::Parcels() {
  svg_ << "<g id=\"parcels\" fill=\"" << kParcelFill << "\" stroke=\"" << kParcelStroke
       << "\" stroke-width=\"" << Px(1) << "\" stroke-linejoin=\"round\">\n";
  const FudeStore& fudes = stores_.fude;
  for (int32_t i = 1; i <= fudes.FudeCount(); ++i) {
    const TFudeRec& f = fudes.Get(i);
    // A hole's ring inside the outer one is left unfilled.
    svg_ << (f.HoleCount > 0 ? "<path fill-rule=\"evenodd\" d=\"" : "<path d=\"");
    ParcelPath(i);
    // Without tooltips the path is closed as an empty element, which keeps a map of very many
    // parcels smaller.
    if (!rep_.parcel_tooltips) {
      svg_ << "\"/>\n";
      continue;
    }
    svg_ << "\"><title>筆 ";
    svg_.Name(fudes.FudeNameView(f));
    int32_t n = f.VtxCount;
    if (n > 1) {
      const TFudeVtxRec& a = stores_.fude_vtx.Get(f.FirstVtx);
      const TFudeVtxRec& b = stores_.fude_vtx.Get(f.FirstVtx + n - 1);
      if (a.X == b.X && a.Y == b.Y) --n;  // the ring's closing vertex
    }
    svg_ << "\n頂点 " << n << " 点";
    if (n >= 3) {
      // Hundredths of a square metre, cut off and not rounded. TwiceArea is in square millimetres,
      // so 2e4 halves it and converts it in one step: 10 m by 12.345 m gives 246900000 / 20000 =
      // 12345, shown as 123.45. A parcel with holes goes to FudeAreaHundredths, since TwiceArea
      // sees one ring only.
      const int64_t c = f.HoleCount > 0
                            ? FudeAreaHundredths(stores_, i)
                            : static_cast<int64_t>(std::floor(
                                  std::fabs(TwiceArea(stores_.fude_vtx, f.FirstVtx, f.VtxCount)) / 2e4));
      svg_ << "\n面積 " << c / 100 << '.' << static_cast<char>('0' + c % 100 / 10)
           << static_cast<char>('0' + c % 10) << " m²";
    }
    svg_ << "</title></path>\n";
  }
  svg_ << "</g>\n";
}

void MapWriter::Points() {
  int64_t points = int64_t{stores_.ften.FTenCount()} + stores_.zten.ZTenCount();
  double r = points > 5000 ? 1.3 : 2.2;
  svg_ << "<g id=\"boundary-points\" fill=\"" << kBoundaryColour << "\">\n";
  const auto& ftens = stores_.ften.Records();
  int64_t ru = std::max<int64_t>(1, Px(r));
  for (int32_t i = 1; i <= ftens.Count(); ++i) {
    const TFTenRec& p = ftens.At(i);
    svg_ << "<circle cx=\"" << fr_.U(p.X) << "\" cy=\"" << fr_.V(p.Y) << "\" r=\"" << ru
         << "\">";
    PointTitle("筆界点 ", stores_.ften.FTenNameView(p), p.X, p.Y, "circle");
  }
  svg_ << "</g>\n";
  // A triangle with its centre on the point.
  int64_t h = Px(9), w = Px(5);
  svg_ << "<g id=\"control-points\" fill=\"" << kControlColour
       << "\" stroke=\"#ffffff\" stroke-width=\"" << Px(0.8) << "\">\n";
  const auto& ztens = stores_.zten.Records();
  for (int32_t i = 1; i <= ztens.Count(); ++i) {
    const TZTenRec& p = ztens.At(i);
    svg_ << "<path d=\"M" << fr_.U(p.X) << ' ' << fr_.V(p.Y) - h * 2 / 3 << 'l' << w << ' ' << h
         << 'h' << -2 * w << "z\">";
    PointTitle("図根点 ", stores_.zten.ZTenNameView(p), p.X, p.Y, "path");
  }
  svg_ << "</g>\n";
}

void MapWriter::PointTitle(const char* kind, std::string_view name, int32_t x, int32_t y,
                           const char* tag) {
  svg_ << "<title>" << kind;
  svg_.Name(name);
  svg_ << "\nX ";
  // The map's y is the survey's X (north) and the map's x its Y (east), so the two change places
  // here.
  svg_.Metres(y);
  svg_ << "  Y ";
  svg_.Metres(x);
  svg_ << "</title></" << tag << ">\n";
}

// Names are placed in store order and a name that finds its cells taken is left out, so earlier
// parcels win.
void MapWriter::ParcelNames() {
  svg_ << "<g id=\"parcel-names\" fill=\"#3b2f00\" text-anchor=\"middle\">\n";
  const FudeStore& fudes = stores_.fude;
  double unit_px = static_cast<double>(fr_.unit * fr_.upx);  // thousandths per pixel
  for (int32_t i = 1; i <= fudes.FudeCount(); ++i) {
    const TFudeRec& f = fudes.Get(i);
    if (f.VtxCount < 3) continue;
    double w_px = static_cast<double>(int64_t{f.MaxX} - f.MinX) / unit_px;
    double h_px = static_cast<double>(int64_t{f.MaxY} - f.MinY) / unit_px;
    // A quick test on the parcel's box, which spares small parcels the two walks around their
    // outline below.
    if (w_px < kMinNamePx * 1.2 || h_px < kMinNamePx) continue;
    // The room around the label point inside the outline; the box when the
    // label point lies outside (a crossing outline).
    double across = InsideStretch(stores_.fude_vtx, f.FirstVtx, f.VtxCount, f.LabelX, f.LabelY, true);
    double down = InsideStretch(stores_.fude_vtx, f.FirstVtx, f.VtxCount, f.LabelX, f.LabelY, false);
    // Both stretches must be known; one alone would mix a measured width with a box height. The
    // factor 1.5 together with the 0.4 below lets a name take up to 0.6 of the height at its
    // place.
    if (across > 0 && down > 0) {
      w_px = across / unit_px;
      h_px = down / unit_px * 1.5;
    }
    std::string name = NameUtf8(fudes.FudeNameView(f));
    double em = TextEm(name);
    // An empty name has no width, and em is a divisor in the next step.
    if (em == 0) continue;
    // The tightest of height, width and upper limit decides. With 60 pixels across, 20 down and
    // the name "12-3" of 2.4 em, the height gives 30 × 0.4 = 12 and the width 48 / 2.4 = 20, so
    // the name is set at 12 pixels.
    double size = std::min({h_px * 0.4, w_px * 0.8 / em, double{kMaxNamePx}});
    if (size < kMinNamePx) continue;
    double cx = fr_.ToPx(fr_.U(f.LabelX)), cy = fr_.ToPx(fr_.V(f.LabelY));
    double half = size * em / 2;
    if (!occupancy_->Take(cx - half, cy - size / 2, cx + half, cy + size / 2)) continue;
    // SVG places text by its baseline, so it is lowered by about a third of the size to centre the
    // glyphs on the label point, where the box was taken.
    svg_ << "<text x=\"" << fr_.U(f.LabelX) << "\" y=\"" << fr_.V(f.LabelY) + Px(size * 0.35)
         << "\" font-size=\"" << Px(size) << "\">" << name << "</text>\n";
  }
  svg_ << "</g>\n";
}

void MapWriter::PointNames() {
  svg_ << "<g id=\"point-names\" fill=\"#222222\" font-size=\"" << Px(kPointNamePx) << "\">\n";
  auto place = [&](int32_t x, int32_t y, std::string_view cp932) {
    std::string name = NameUtf8(cp932);
    double em = TextEm(name);
    if (em == 0) return;
    // Right of the point, or else left of it.
    double px = fr_.ToPx(fr_.U(x)) + 4, py = fr_.ToPx(fr_.V(y)) - 3;
    double w = em * kPointNamePx;
    if (occupancy_->Take(px, py - kPointNamePx, px + w, py)) {
      svg_ << "<text x=\"" << Px(px) << "\" y=\"" << Px(py) << "\">" << name << "</text>\n";
    } else if (occupancy_->Take(px - 8 - w, py - kPointNamePx, px - 8, py)) {
      svg_ << "<text x=\"" << Px(px - 8) << "\" y=\"" << Px(py) << "\" text-anchor=\"end\">"
           << name << "</text>\n";
    }
  };
  // Control points go first, so that they get their room before the usually far more numerous
  // boundary points.
  const auto& ztens = stores_.zten.Records();
  for (int32_t i = 1; i <= ztens.Count(); ++i) {
    place(ztens.At(i).X, ztens.At(i).Y, stores_.zten.ZTenNameView(ztens.At(i)));
  }
  const auto& ftens = stores_.ften.Records();
  for (int32_t i = 1; i <= ftens.Count(); ++i) {
    place(ftens.At(i).X, ftens.At(i).Y, stores_.ften.FTenNameView(ftens.At(i)));
  }
  svg_ << "</g>\n";
}

// With no fill only the outline reacts to the mouse, so the tooltips of parcels and points inside
// a marked area stay within reach. Each case of the switch leaves its element open; the tooltip
// and the closing tag are written once, after it.
void MapWriter::Findings() {
  svg_ << "<g id=\"findings\" fill=\"none\" stroke=\"" << kRed << "\" stroke-width=\"" << Px(2.5)
       << "\">\n";
  for (const Finding& f : findings_) {
    switch (f.place) {
      case FindingPlace::kNone:
        // Continues the loop instead of leaving the switch, because no element was opened that the
        // code below could close.
        continue;
      case FindingPlace::kPoint:
        svg_ << "<circle cx=\"" << fr_.U(f.x) << "\" cy=\"" << fr_.V(f.y) << "\" r=\"" << Px(9)
             << "\">";
        break;
      case FindingPlace::kSegment:
        svg_ << "<path d=\"M" << fr_.U(f.x) << ' ' << fr_.V(f.y) << 'L' << fr_.U(f.x2) << ' '
             << fr_.V(f.y2) << "\">";
        break;
      case FindingPlace::kParcel:
        // Tested before the opening tag is written, so that an index outside the store neither
        // reaches ParcelPath nor leaves a path half open.
        if (f.fude_index < 1 || f.fude_index > stores_.fude.FudeCount()) continue;
        svg_ << "<path d=\"";
        ParcelPath(f.fude_index);
        svg_ << "\">";
        break;
      case FindingPlace::kBox:  // a whole map's extent, dashed
        svg_ << "<path stroke-dasharray=\"" << Px(8) << ' ' << Px(4) << "\" d=\"M" << fr_.U(f.x) << ' '
             << fr_.V(f.y) << 'L' << fr_.U(f.x2) << ' ' << fr_.V(f.y) << 'L' << fr_.U(f.x2) << ' '
             << fr_.V(f.y2) << 'L' << fr_.U(f.x) << ' ' << fr_.V(f.y2) << "Z\">";
        break;
    }
    svg_ << "<title>";
    svg_.Text(f.kind == FindingKind::kWarning ? "警告: " : "情報: ");
    svg_.Text(f.message);
    if (!f.subject.empty()) {
      svg_ << "\n";
      svg_.Name(f.subject);
    }
    if (!f.file.empty()) {
      svg_ << "\n";
      svg_.Text(InputFileName(f.file));
      if (f.line > 0) svg_ << ':' << f.line;
    }
    svg_ << "</title>"
         << (f.place == FindingPlace::kPoint ? "</circle>\n" : "</path>\n");
  }
  svg_ << "</g>\n";
}

// The factor that makes the largest arrow at most about kResidualPx long. With upx 34 and unit 10
// the room is 20400 thousandths; a largest residual of 12 mm gives 1700, rounded down to 1000, and
// an arrow of about 35 pixels. It is never below 1, so residuals larger than the room are drawn at
// their true length.
int64_t MapWriter::ResidualFactor() const {
  double largest = 0;  // thousandths
  for (const MapResidual& r : src_.residuals) largest = std::max(largest, std::hypot(r.east, r.north) * 1000);
  const double room = static_cast<double>(kResidualPx * fr_.upx * fr_.unit);
  // With no residual, or only zero ones, there is nothing to enlarge and nothing to divide by.
  if (!(largest > 0)) return 1;
  // The limit of 1e12 applies while the value is still a double, since a tiny residual could
  // otherwise give a quotient too large for int64_t.
  return NiceFloor(std::max<int64_t>(1, static_cast<int64_t>(std::min(room / largest, 1e12))));
}

void MapWriter::Residuals() {
  const int64_t factor = ResidualFactor();
  svg_ << "<g id=\"residuals\" stroke=\"" << kResidualColour << "\" stroke-width=\"" << Px(1.6)
       << "\" fill=\"none\" font-size=\"" << Px(11) << "\">\n";
  for (const MapResidual& r : src_.residuals) {
    const double length = std::hypot(r.east, r.north);
    const int64_t u = fr_.U(r.x), v = fr_.V(r.y);
    // The arrow in user units, north up.
    const double scale = static_cast<double>(factor) * 1000 / static_cast<double>(fr_.unit);
    // North is negated because v grows southward.
    const double du = r.east * scale, dv = -r.north * scale;
    svg_ << "<g><circle cx=\"" << u << "\" cy=\"" << v << "\" r=\"" << Px(6) << "\"/>";
    // A zero residual gets its ring and label but no arrow: without a direction the head could not
    // be computed, as its scale divides by the arrow's length.
    if (length > 0) {
      const int64_t tu = u + static_cast<int64_t>(std::llround(du));
      const int64_t tv = v + static_cast<int64_t>(std::llround(dv));
      // The head: two strokes back from the tip, 25 degrees off the shaft.
      const double back = static_cast<double>(Px(7)) / std::hypot(du, dv);
      const double c = std::cos(0.44), s = std::sin(0.44);
      const auto round = [](double d) { return static_cast<int64_t>(std::llround(d)); };
      // Both strokes are the reversed shaft, turned by plus and minus 0.44 radians and scaled to 7
      // pixels, so the head keeps its size however short the arrow is. The second M returns to the
      // tip, from which the other stroke starts.
      svg_ << "<path d=\"M" << u << ' ' << v << 'L' << tu << ' ' << tv << 'l'
           << round(-(du * c - dv * s) * back) << ' ' << round(-(du * s + dv * c) * back) << 'M'
           << tu << ' ' << tv << 'l' << round(-(du * c + dv * s) * back) << ' '
           << round(-(-du * s + dv * c) * back) << "\"/>";
    }
    char mm[32];
    std::snprintf(mm, sizeof mm, "%.1f mm", length * 1000);
    svg_ << "<text x=\"" << u + Px(9) << "\" y=\"" << v + Px(14) << "\" stroke=\"none\" fill=\""
         << kResidualColour << "\">" << mm << "</text><title>基準点 ";
    svg_.Name(r.name);
    char text[96];
    // North is given first as X and east second as Y, the order of the survey coordinates in the
    // point tooltips.
    std::snprintf(text, sizeof text, "\n残差 %.1f mm (X %+.4f m、Y %+.4f m)", length * 1000, r.north,
                  r.east);
    svg_ << text << "</title></g>\n";
  }
  svg_ << "</g>\n";
}

// Faint lines across the frame at the ticks, under everything.
void MapWriter::Grid() {
  int64_t step = TickStep();
  svg_ << "<g id=\"grid\" stroke=\"#d8d8d8\" stroke-width=\"" << Px(0.6) << "\">\n";
  auto first_tick = [step](int64_t lo) {
    // Division truncates toward zero, so a positive start needs one more step and a negative one
    // does not. With a step of 50000, 130000 gives 100000 and then 150000, while -130000 gives
    // -100000 at once.
    int64_t t = lo / step * step;
    return t < lo ? t + step : t;
  };
  for (int64_t x = first_tick(fr_.LeftX()); x <= fr_.RightX(); x += step) {
    svg_ << "<path d=\"M" << fr_.U(x) << " 0V" << fr_.height << "\"/>\n";
  }
  for (int64_t y = first_tick(fr_.BottomY()); y <= fr_.TopY(); y += step) {
    svg_ << "<path d=\"M0 " << fr_.V(y) << 'H' << fr_.width << "\"/>\n";
  }
  svg_ << "</g>\n";
}

void MapWriter::FrameAndTicks() {
  int64_t step = TickStep();
  int64_t tick = Px(6);
  // Must find the same ticks as the function in Grid, or the labels and the lines would no longer
  // meet.
  auto first_tick = [step](int64_t lo) {
    int64_t t = lo / step * step;
    return t < lo ? t + step : t;
  };
  svg_ << "<rect id=\"frame\" x=\"0\" y=\"0\" width=\"" << fr_.width << "\" height=\""
       << fr_.height << "\" fill=\"none\" stroke=\"#333333\" stroke-width=\"" << Px(1.2)
       << "\"/>\n";
  svg_ << "<g id=\"ticks\" stroke=\"#333333\" stroke-width=\"" << Px(1) << "\">\n";
  for (int64_t x = first_tick(fr_.LeftX()); x <= fr_.RightX(); x += step) {
    svg_ << "<path d=\"M" << fr_.U(x) << ' ' << fr_.height << 'v' << tick << "M" << fr_.U(x)
         << " 0v" << -tick << "\"/>\n";
  }
  for (int64_t y = first_tick(fr_.BottomY()); y <= fr_.TopY(); y += step) {
    svg_ << "<path d=\"M0 " << fr_.V(y) << 'h' << -tick << 'M' << fr_.width << ' ' << fr_.V(y)
         << 'h' << tick << "\"/>\n";
  }
  svg_ << "</g>\n";
  svg_ << "<g id=\"tick-labels\" fill=\"#333333\" font-size=\"" << Px(11) << "\">\n";
  // The step is a multiple of 1000, so dividing by 1000 gives exact whole metres for the labels.
  for (int64_t x = first_tick(fr_.LeftX()); x <= fr_.RightX(); x += step) {
    svg_ << "<text x=\"" << fr_.U(x) << "\" y=\"" << fr_.height + Px(19)
         << "\" text-anchor=\"middle\">" << x / 1000 << "</text>\n";
  }
  for (int64_t y = first_tick(fr_.BottomY()); y <= fr_.TopY(); y += step) {
    svg_ << "<text x=\"" << -Px(9) << "\" y=\"" << fr_.V(y) + Px(4)
         << "\" text-anchor=\"end\">" << y / 1000 << "</text>\n";
  }
  svg_ << "<text x=\"" << fr_.width << "\" y=\"" << fr_.height + Px(36)
       << "\" text-anchor=\"end\">Y（東）m</text>\n";
  svg_ << "<text x=\"" << -Px(9) << "\" y=\"" << -Px(12)
       << "\" text-anchor=\"end\">X（北）m</text>\n";
  svg_ << "</g>\n";
}

void MapWriter::Title() {
  int64_t left = -Px(kMarginLeft - 12);
  svg_ << "<g id=\"title\" fill=\"#111111\">\n<text x=\"" << left << "\" y=\"" << -Px(kMarginTop - 24)
       << "\" font-size=\"" << Px(17) << "\" font-weight=\"bold\">";
  if (src_.input_files.empty()) svg_ << "SIMA";
  for (size_t i = 0; i < src_.input_files.size(); ++i) {
    if (i) svg_ << "、";
    svg_.Text(InputFileName(src_.input_files[i]));
  }
  svg_ << "</text>\n<text x=\"" << left << "\" y=\"" << -Px(kMarginTop - 44) << "\" font-size=\""
       << Px(12) << "\">";
  if (src_.zone_text.empty()) {
    svg_ << "座標系なし";
  } else {
    svg_.Text(src_.zone_text);
  }
  svg_ << "　筆 " << stores_.fude.FudeCount() << " 筆・筆界点 " << stores_.ften.FTenCount()
       << " 点・図根点 " << stores_.zten.ZTenCount() << " 点・指摘 "
       << static_cast<int64_t>(findings_.size()) << " 件</text>\n";
  // Tells the reader what was dropped for size, so that a missing name is not taken for missing
  // data. Points get one message at most, because symbols that are left out take their names with
  // them.
  std::string left_out;
  if (!rep_.point_symbols) {
    left_out = "点が多いため点の記号と名前を省略";
  } else if (!rep_.point_names) {
    left_out = "点が多いため点名を省略";
  }
  if (!rep_.parcel_names) left_out += std::string(left_out.empty() ? "" : "、") + "筆が多いため地番を省略";
  if (!rep_.parcel_tooltips) left_out += std::string(left_out.empty() ? "" : "、") + "筆の説明を省略";
  if (!left_out.empty()) {
    svg_ << "<text id=\"left-out\" x=\"" << left << "\" y=\"" << -Px(kMarginTop - 62)
         << "\" font-size=\"" << Px(12) << "\" fill=\"#a04000\">（" << left_out << "）</text>\n";
  }
  svg_ << "</g>\n";
}

void MapWriter::Legend() {
  // Stands to the right of the frame, inside the right margin. From here y is a running position
  // that each block moves down before it draws, so a new block shifts the ones below it.
  int64_t x = fr_.width + Px(36);
  int64_t y = Px(14);
  int64_t row = Px(26);
  svg_ << "<g id=\"legend\" font-size=\"" << Px(13) << "\" fill=\"#111111\">\n";
  svg_ << "<text x=\"" << x << "\" y=\"" << y << "\" font-weight=\"bold\">凡例</text>\n";
  int64_t tx = x + Px(34);
  y += row;
  svg_ << "<rect x=\"" << x << "\" y=\"" << y - Px(11) << "\" width=\"" << Px(22) << "\" height=\""
       << Px(14) << "\" fill=\"" << kParcelFill << "\" stroke=\"" << kParcelStroke
       << "\" stroke-width=\"" << Px(1) << "\"/><text x=\"" << tx << "\" y=\"" << y
       << "\">筆（地番）</text>\n";
  y += row;
  svg_ << "<circle cx=\"" << x + Px(11) << "\" cy=\"" << y - Px(4) << "\" r=\"" << Px(2.5)
       << "\" fill=\"" << kBoundaryColour << "\"/><text x=\"" << tx << "\" y=\"" << y
       << "\">筆界点</text>\n";
  y += row;
  svg_ << "<path d=\"M" << x + Px(11) << ' ' << y - Px(11) << 'l' << Px(6) << ' ' << Px(11) << 'h'
       << -Px(12) << "z\" fill=\"" << kControlColour << "\"/><text x=\"" << tx << "\" y=\"" << y
       << "\">図根点</text>\n";
  y += row;
  svg_ << "<circle cx=\"" << x + Px(11) << "\" cy=\"" << y - Px(4) << "\" r=\"" << Px(7)
       << "\" fill=\"none\" stroke=\"" << kRed << "\" stroke-width=\"" << Px(2.5)
       << "\"/><text x=\"" << tx << "\" y=\"" << y << "\">指摘（マウスで内容）</text>\n";
  if (!src_.residuals.empty()) {
    y += row;
    svg_ << "<g id=\"residual-legend\"><circle cx=\"" << x + Px(5) << "\" cy=\"" << y - Px(4)
         << "\" r=\"" << Px(4) << "\" fill=\"none\" stroke=\"" << kResidualColour
         << "\" stroke-width=\"" << Px(1.6) << "\"/><path d=\"M" << x + Px(5) << ' ' << y - Px(4)
         << 'h' << Px(18) << "\" stroke=\"" << kResidualColour << "\" stroke-width=\"" << Px(1.6)
         << "\"/><text x=\"" << tx << "\" y=\"" << y << "\">基準点の残差（×" << ResidualFactor()
         << "）</text></g>\n";
  }

  // North arrow.
  y += Px(24);
  int64_t ax = x + Px(20);
  svg_ << "<g id=\"north-arrow\"><path d=\"M" << ax << ' ' << y << 'l' << Px(10) << ' ' << Px(44)
       << 'l' << -Px(10) << ' ' << -Px(10) << 'l' << -Px(10) << ' ' << Px(10)
       << "z\" fill=\"#111111\"/><text x=\"" << ax + Px(18) << "\" y=\"" << y + Px(20)
       << "\" font-size=\"" << Px(16) << "\" font-weight=\"bold\">N（北）</text></g>\n";
  y += Px(82);

  // Scale bar: a round length of about 120 pixels, in two halves.
  int64_t len = NiceFloor(std::max<int64_t>(1, 120 * fr_.upx * fr_.unit / 1000)) * 1000;
  // With upx 34 and unit 10, 120 pixels are 40 m, rounded down to 20 m, which makes a bar of 2000
  // units or about 59 pixels. The length is rounded before it is converted, so the label is a
  // round number of metres and the bar matches it.
  int64_t bar = len / fr_.unit;
  int64_t bh = Px(6);
  // The white half takes bar - bar / 2, so the two halves fill an odd length without a gap.
  svg_ << "<g id=\"scale-bar\"><text x=\"" << x << "\" y=\"" << y - Px(14) << "\">縮尺</text>"
       << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << bar / 2 << "\" height=\"" << bh
       << "\" fill=\"#111111\"/><rect x=\"" << x + bar / 2 << "\" y=\"" << y << "\" width=\""
       << bar - bar / 2 << "\" height=\"" << bh << "\" fill=\"#ffffff\" stroke=\"#111111\" stroke-width=\""
       << Px(1) << "\"/><rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << bar << "\" height=\""
       << bh << "\" fill=\"none\" stroke=\"#111111\" stroke-width=\"" << Px(1) << "\"/>"
       << "<text x=\"" << x << "\" y=\"" << y + Px(22) << "\" font-size=\"" << Px(11)
       << "\" text-anchor=\"middle\">0</text><text x=\"" << x + bar << "\" y=\"" << y + Px(22)
       << "\" font-size=\"" << Px(11) << "\" text-anchor=\"middle\">" << len / 1000
       << " m</text></g>\n";
  y += Px(50);
  svg_ << "<text x=\"" << x << "\" y=\"" << y << "\" font-size=\"" << Px(11)
       << "\">座標 (m)：X 北、Y 東</text>\n";

  if (!file_findings_.empty()) {
    y += Px(26);
    svg_ << "<g id=\"file-findings\" font-size=\"" << Px(11) << "\" fill=\"" << kRed << "\">"
         << "<text x=\"" << x << "\" y=\"" << y << "\" font-weight=\"bold\">ファイル全体の指摘</text>\n";
    // Five messages and one line for the rest make six rows, the most that Head allows for in the
    // page height.
    size_t shown = std::min<size_t>(file_findings_.size(), 5);
    for (size_t i = 0; i < shown; ++i) {
      const Finding& f = *file_findings_[i];
      y += Px(18);
      std::string text = f.message;
      svg_ << "<text x=\"" << x << "\" y=\"" << y << "\">";
      // Long messages are cut after 18 characters; the tooltip holds all.
      size_t chars = 0, cut = 0;
      // Moves on by whole UTF-8 characters: one lead byte, then its continuation bytes. A cut in
      // the middle of a character would leave invalid text in the document.
      while (cut < text.size() && chars < 18) {
        ++cut;
        while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
        ++chars;
      }
      svg_.Text(std::string_view(text).substr(0, cut));
      if (cut < text.size()) svg_ << "…";
      svg_ << "<title>";
      svg_.Text(f.message);
      svg_ << "</title></text>\n";
    }
    if (file_findings_.size() > shown) {
      y += Px(18);
      svg_ << "<text x=\"" << x << "\" y=\"" << y << "\">ほか "
           << static_cast<int64_t>(file_findings_.size() - shown) << " 件</text>\n";
    }
    svg_ << "</g>\n";
  }
  svg_ << "</g>\n";
}

MapReport MapWriter::Write() {
  // Comes first, because the layers, the page size and the tick step all depend on the frame. The
  // flags that follow must likewise be set before Parcels and Title read them.
  fr_ = MakeFrame(stores_, findings_, opt_.frame_px);
  rep_.unit = fr_.unit;
  int64_t points = int64_t{stores_.ften.FTenCount()} + stores_.zten.ZTenCount();
  rep_.point_symbols = points <= opt_.max_point_symbols;
  rep_.point_names = rep_.point_symbols && points <= opt_.max_point_names;
  rep_.parcel_names = stores_.fude.FudeCount() <= opt_.max_parcel_names;
  rep_.parcel_tooltips = stores_.fude.FudeCount() <= opt_.max_parcel_tooltips;

  // A rough size: 40 bytes a vertex and point, 100 a parcel.
  svg_.str().reserve(svg_.str().size() + 4096 +
                     static_cast<size_t>(stores_.fude_vtx.Count()) * 12 +
                     static_cast<size_t>(stores_.fude.FudeCount()) * 100 +
                     (rep_.point_symbols ? static_cast<size_t>(points) * 80 : 0));
  Head();
  Grid();
  Sheets();
  Parcels();
  if (rep_.point_symbols) Points();
  // One grid for both kinds of names, as large as the frame in pixels; the added pixel covers the
  // fraction that the cast drops.
  Occupancy occ(static_cast<int>(fr_.ToPx(fr_.width)) + 1,
                static_cast<int>(fr_.ToPx(fr_.height)) + 1);
  occupancy_ = &occ;
  if (rep_.parcel_names) ParcelNames();
  if (rep_.point_names) PointNames();
  // The grid ends with this function, so the pointer is cleared as soon as the last name is
  // placed.
  occupancy_ = nullptr;
  // Findings come after the names, so that no fill or text hides a mark. The frame follows later
  // still and its line stays unbroken where drawings touch it.
  Findings();
  if (!src_.residuals.empty()) Residuals();
  FrameAndTicks();
  Title();
  Legend();
  svg_ << "</svg>\n";
  return rep_;
}

}  // namespace

// Neither out nor source.stores may be null. The text begins with an XML declaration, which must
// open a document, so *out should be empty when it is to hold the map alone.
MapReport WriteSvgMap(const MapSource& source, const MapOptions& options, std::string* out) {
  return MapWriter(source, options, out).Write();
}

}  // namespace sima2mif
