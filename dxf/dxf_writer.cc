/*
 * Turns a table set into one text DXF drawing named after the parcels table. DxfWriter passes
 * WriteDxf to OutputFiles::WriteFile; WriteDxf writes the header and the layer list, then the
 * entities table by table, each on its table's layer. Everything leaves as groups, a code line and
 * a value line, through Dxf, whose PieceWriter sends the text on in pieces. Nothing is reordered
 * later, so the calls must follow the order of the drawing, with End last.
 */
#include "dxf/dxf_writer.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "core/cp932.h"
#include "core/errors.h"

namespace sima2mif {

namespace {

// `text` as one group's value: a line end inside it would end the group.
std::string OneLine(std::string_view text) {
  std::string t(text);
  for (char& ch : t) {
    // Replaced byte for byte, so CR LF becomes two spaces. No second byte of a CP932 character has
    // these values, so characters stay whole.
    if (ch == '\r' || ch == '\n') ch = ' ';
  }
  return t;
}

// Coordinates, thousandths of a metre, as metres with three decimals.
void PutMetres(std::string* out, int64_t v) {
  char buf[32];
  char* p = buf;
  uint64_t m = static_cast<uint64_t>(v);
  if (v < 0) {
    *p++ = '-';
    // Negated as unsigned, which is defined even for the lowest int64_t. Writing the sign apart
    // keeps it below one metre: -5 gives -0.005.
    m = 0 - m;
  }
  p = std::to_chars(p, buf + sizeof buf, m / 1000).ptr;
  // For 1234567 the whole part is 1234 and f is 567; the digits are placed one by one to keep
  // leading zeros, as in .005.
  const auto f = static_cast<unsigned>(m % 1000);
  p[0] = '.';
  p[1] = static_cast<char>('0' + f / 100);
  p[2] = static_cast<char>('0' + f / 10 % 10);
  p[3] = static_cast<char>('0' + f % 10);
  out->append(buf, p + 4);
}

// A group's code (0 to 999), right-aligned in three places, and its line
// end.
void PutCode(std::string* out, int code) {
  char buf[8];
  char* end = std::to_chars(buf, buf + sizeof buf, code).ptr;
  // Code 8 gets two spaces, 10 gets one and 100 none. A code longer than three characters would
  // wrap this count round to a huge one.
  out->append(3 - static_cast<size_t>(end - buf), ' ');
  out->append(buf, end);
  *out += "\r\n";
}

class Dxf {
 public:
  explicit Dxf(OutputStream& out) : pieces_(out), out_(pieces_.text()) {}

  // One group: its code, right-aligned in three places, then its value.
  void Group(int code, std::string_view value) {
    PutCode(&out_, code);
    out_ += value;
    out_ += "\r\n";
    // Checked after a whole group. Flushing empties the string but keeps the object, so out_ stays
    // bound to it.
    pieces_.Passed();
  }
  void Group(int code, int value) { Group(code, std::to_string(value)); }
  void Coord(int code, int64_t thousandths) {
    PutCode(&out_, code);
    PutMetres(&out_, thousandths);
    out_ += "\r\n";
    pieces_.Passed();
  }
  void Real(int code, double v) {
    char c[40];
    std::snprintf(c, sizeof c, "%.3f", v);
    Group(code, c);
  }
  void Text(int code, std::string_view text) { Group(code, OneLine(text)); }
  // `layer`: a LayerName.
  void Point(const std::string& layer, int32_t x, int32_t y) {
    Group(0, "POINT");
    Group(8, layer);
    Coord(10, x);
    Coord(20, y);
    Coord(30, 0);
  }
  // Text beside (x, y), its left baseline end up and to the right of it,
  // or centred on (x, y) (middle of its height).
  void Label(const std::string& layer, int32_t x, int32_t y, std::string_view text, double height,
             bool centred) {
    if (text.empty()) return;
    Group(0, "TEXT");
    Group(8, layer);
    // The shift is 0.6 of the height, in thousandths: a height of 2 m moves the text by 1200. The
    // sums below are 64-bit, so a coordinate near the int32_t limit cannot overflow.
    const int32_t shift = centred ? 0 : static_cast<int32_t>(height * 1000 * 0.6);
    Coord(10, int64_t{x} + shift);
    Coord(20, int64_t{y} + shift);
    Coord(30, 0);
    Real(40, height);
    Text(1, text);
    // With a justification set, the second point (11, 21) is the one that places the text.
    if (centred) {
      Group(72, 1);  // centre
      Coord(11, x);
      Coord(21, y);
      Coord(31, 0);
      Group(73, 2);  // middle
    }
  }
  // A closed polyline through the `n` vertices from `v` (the last one left
  // out when it repeats the first).
  void Ring(const std::string& layer, const TFudeVtxRec* v, int32_t n) {
    // The closed flag draws the last side, so a repeated first vertex would add a side of no
    // length: five stored vertices with the last equal to the first give four.
    if (n > 1 && v[n - 1].X == v[0].X && v[n - 1].Y == v[0].Y) --n;
    if (n < 1) return;
    Group(0, "POLYLINE");
    Group(8, layer);
    // Announces that VERTEX entities follow; SEQEND below ends them.
    Group(66, 1);
    Coord(10, 0);
    Coord(20, 0);
    Coord(30, 0);
    Group(70, 1);  // closed
    for (int32_t k = 0; k < n; ++k) {
      Group(0, "VERTEX");
      Group(8, layer);
      Coord(10, v[k].X);
      Coord(20, v[k].Y);
      Coord(30, 0);
    }
    Group(0, "SEQEND");
    Group(8, layer);
  }

  // Passes on the rest.
  void End() { pieces_.Flush(); }

 private:
  // Must stay declared before out_, which is bound to this member's buffer during construction.
  PieceWriter pieces_;
  std::string& out_;
};

// The name of a table as the drawing's layer, one group's value: CP932
// bytes of the UTF-8 name (a name CP932 cannot hold stays as it is).
std::string LayerName(const std::string& utf8) {
  std::string out;
  return OneLine(Utf8ToCp932(utf8, &out) ? out : utf8);
}

void Header(Dxf& d, const TableSet& set) {
  d.Group(0, "SECTION");
  d.Group(2, "HEADER");
  d.Group(9, "$ACADVER");
  d.Group(1, "AC1009");
  d.Group(9, "$DWGCODEPAGE");
  d.Group(3, "ANSI_932");
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The result can be ignored: for a set without coordinates the four values stay 0.
  SetExtent(set, &x0, &y0, &x1, &y1);
  d.Group(9, "$EXTMIN");
  d.Real(10, x0);
  d.Real(20, y0);
  d.Group(9, "$EXTMAX");
  d.Real(10, x1);
  d.Real(20, y1);
  d.Group(0, "ENDSEC");

  d.Group(0, "SECTION");
  d.Group(2, "TABLES");
  d.Group(0, "TABLE");
  d.Group(2, "LTYPE");
  d.Group(70, 1);
  d.Group(0, "LTYPE");
  d.Group(2, "CONTINUOUS");
  d.Group(70, 0);
  d.Group(3, "Solid line");
  d.Group(72, 65);
  d.Group(73, 0);
  d.Real(40, 0);
  d.Group(0, "ENDTAB");
  d.Group(0, "TABLE");
  d.Group(2, "LAYER");
  // The number of entries, equal to what the loop below writes, one per table.
  d.Group(70, static_cast<int>(set.tables.size()));
  // Colours: points red and blue, parcels white, sheets grey.
  for (const TableLayout& t : set.tables) {
    const int colour = t.kind == TableKind::kBoundaryPoints ? 1
                       : t.kind == TableKind::kControlPoints ? 5
                       : t.kind == TableKind::kSheets        ? 8
                                                              : 7;
    d.Group(0, "LAYER");
    d.Group(2, LayerName(t.name));
    d.Group(70, 0);
    d.Group(62, colour);
    d.Group(6, "CONTINUOUS");
  }
  d.Group(0, "ENDTAB");
  d.Group(0, "ENDSEC");
}

class DxfWriter : public FormatWriter {
 public:
  std::vector<std::string> FileNames(const std::vector<std::string>& tables) const override {
    // Index 2 is the parcels' name in the order FormatWriter gives. The result must agree with the
    // name Write uses, since callers check it beforehand.
    return {tables.at(2) + ".dxf"};
  }
  void Write(const TableSet& set, OutputFiles& files, std::vector<Finding>*) override {
    const TableLayout* parcels = FindTable(set, TableKind::kParcels);
    // The set is captured by reference, so the function has to run before Write returns.
    files.WriteFile(parcels->name + ".dxf", [&set](OutputStream& out) { WriteDxf(set, out); });
  }
};

}  // namespace

void WriteDxf(const TableSet& set, OutputStream& out) {
  Dxf d(out);
  Header(d, set);
  d.Group(0, "SECTION");
  d.Group(2, "ENTITIES");
  const SurveyStores& s = set.stores;
  for (const TableLayout& t : set.tables) {
    // Converted just as in Header, so the entities name a layer that the layer list holds.
    const std::string layer = LayerName(t.name);
    switch (t.kind) {
      case TableKind::kBoundaryPoints:
        for (int32_t i = 1; i <= s.ften.FTenCount(); ++i) {
          const TFTenRec& r = s.ften.Records().At(i);
          d.Point(layer, r.X, r.Y);
          d.Label(layer, r.X, r.Y, s.ften.FTenNameView(r), kDxfPointTextHeight, false);
        }
        break;
      case TableKind::kControlPoints:
        for (int32_t i = 1; i <= s.zten.ZTenCount(); ++i) {
          const TZTenRec& r = s.zten.Records().At(i);
          d.Point(layer, r.X, r.Y);
          d.Label(layer, r.X, r.Y, s.zten.ZTenNameView(r), kDxfPointTextHeight, false);
        }
        break;
      case TableKind::kParcels:
        for (int32_t i = 1; i <= s.fude.FudeCount(); ++i) {
          const TFudeRec& r = s.fude.Records().At(i);
          // A parcel without vertices has no first vertex to fetch; its label is still written.
          if (r.VtxCount > 0) d.Ring(layer, &s.fude_vtx.Get(r.FirstVtx), r.VtxCount);
          // A parcel's holes are numbered consecutively from FirstHole. Each becomes a closed
          // polyline of its own, on the same layer as the outer ring.
          for (int32_t h = r.FirstHole; h < r.FirstHole + r.HoleCount; ++h) {
            const THoleRec& hole = s.fude_vtx.Hole(h);
            if (hole.VtxCount > 0) d.Ring(layer, &s.fude_vtx.Get(hole.FirstVtx), hole.VtxCount);
          }
          d.Label(layer, r.LabelX, r.LabelY, s.fude.FudeNameView(r), kDxfParcelTextHeight, true);
        }
        break;
      case TableKind::kSheets:
        for (int32_t i = 1; i <= s.sheet.SheetCount(); ++i) {
          const TSheetRec& r = s.sheet.Get(i);
          const TFudeVtxRec ring[4] = {{r.X[0], r.Y[0]}, {r.X[1], r.Y[1]}, {r.X[2], r.Y[2]},
                                       {r.X[3], r.Y[3]}};
          d.Ring(layer, ring, 4);
          // The label sits midway between the opposite corners 0 and 2. The sum is 64-bit because
          // two coordinates of 2000000000 add up to more than an int32_t holds, while their half
          // fits again.
          d.Label(layer, static_cast<int32_t>((int64_t{r.X[0]} + r.X[2]) / 2),
                  static_cast<int32_t>((int64_t{r.Y[0]} + r.Y[2]) / 2), s.sheet.SheetNameView(r),
                  kDxfParcelTextHeight, true);
        }
        break;
    }
  }
  d.Group(0, "ENDSEC");
  d.Group(0, "EOF");
  // PieceWriter does not flush when destroyed, so without this call the text still in the buffer
  // would be lost.
  d.End();
}

std::unique_ptr<FormatWriter> NewDxfWriter() { return std::make_unique<DxfWriter>(); }

}  // namespace sima2mif
