#include "map/svg_map.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "core/cp932.h"
#include "mapxml/map_xml.h"
#include "sima/sima_reader.h"
#include "tests/map_xml_fixture.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

namespace fs = std::filesystem;

// Two parcels side by side in the south, one in the north; names with the
// characters XML escapes and a CP932 0x5C trail byte; one control point.
const char kTown[] =
    "A01,1,南西,0.000,0.000,,\r\n"
    "A01,2,杭<2>,0.000,20.000,,\r\n"
    "A01,3,杭&3,0.000,40.000,,\r\n"
    "A01,4,杭4,15.000,0.000,,\r\n"
    "A01,5,杭5,15.000,20.000,,\r\n"
    "A01,6,杭6,15.000,40.000,,\r\n"
    "A01,7,杭7,30.000,0.000,,\r\n"
    "A01,8,杭8,30.000,20.000,,\r\n"
    "A01,9,図根\"表\",-5.000,-5.000,,\r\n"
    "D00,1,南1,1,\r\nB01,1,\r\nB01,2,\r\nB01,5,\r\nB01,4,\r\nD99,\r\n"
    "D00,2,南2&ソ,1,\r\nB01,2,\r\nB01,3,\r\nB01,6,\r\nB01,5,\r\nD99,\r\n"
    "D00,3,北<1>,1,\r\nB01,4,\r\nB01,5,\r\nB01,8,\r\nB01,7,\r\nD99,\r\n";

// A parsed document, freed with the object.
struct Xml {
  explicit Xml(const std::string& text) {
    doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "map.svg", nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  }
  ~Xml() { xmlFreeDoc(doc); }
  Xml(const Xml&) = delete;
  Xml& operator=(const Xml&) = delete;

  // The element with this id attribute, or null.
  xmlNode* ById(const char* id) const { return doc ? Find(xmlDocGetRootElement(doc), id) : nullptr; }
  static xmlNode* Find(xmlNode* n, const char* id) {
    for (; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) continue;
      if (Attr(n, "id") == id) return n;
      if (xmlNode* found = Find(n->children, id)) return found;
    }
    return nullptr;
  }
  static std::string Attr(xmlNode* n, const char* name) {
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    std::string s = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
  }
  static std::string Text(xmlNode* n) {
    xmlChar* v = xmlNodeGetContent(n);
    std::string s = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
  }
  // The element children of the element with this id (none when it is missing).
  std::vector<xmlNode*> Children(const char* id) const {
    std::vector<xmlNode*> out;
    if (xmlNode* g = ById(id)) {
      for (xmlNode* c = g->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) out.push_back(c);
      }
    }
    return out;
  }

  xmlDoc* doc = nullptr;
};

// The points of an SVG path made of M, L, l, h, v and z, absolute.
std::vector<std::pair<double, double>> PathPoints(const std::string& d) {
  std::vector<std::pair<double, double>> pts;
  std::istringstream in(d);
  char cmd = 0;
  double x = 0, y = 0;
  while (in >> std::ws && in.peek() != EOF) {
    int c = in.peek();
    if (std::isalpha(c)) {
      cmd = static_cast<char>(in.get());
      if (cmd == 'z' || cmd == 'Z') continue;
    }
    double a = 0, b = 0;
    if (cmd == 'h' || cmd == 'v') {
      in >> a;
      (cmd == 'h' ? x : y) += a;
    } else {
      in >> a >> b;
      if (cmd == 'M' || cmd == 'L') {
        x = a;
        y = b;
      } else {
        x += a;
        y += b;
      }
    }
    if (!in) {
      ADD_FAILURE() << "path data not understood: " << d;
      break;
    }
    pts.emplace_back(x, y);
  }
  return pts;
}

double MinY(const std::vector<std::pair<double, double>>& pts) {
  double m = 1e300;
  for (const auto& p : pts) m = std::min(m, p.second);
  return m;
}
double MaxY(const std::vector<std::pair<double, double>>& pts) {
  double m = -1e300;
  for (const auto& p : pts) m = std::max(m, p.second);
  return m;
}
double MinX(const std::vector<std::pair<double, double>>& pts) {
  double m = 1e300;
  for (const auto& p : pts) m = std::min(m, p.first);
  return m;
}

class SvgMapTest : public ::testing::Test {
 protected:
  SvgMapTest() = default;

  void Read(const std::string& utf8_sima) { ReadBytes(Sjis(utf8_sima)); }
  void ReadBytes(const std::string& cp932_sima) {
    WriteFileBytes(dir.File("town.sim"), cp932_sima);
    int err = 0;
    ASSERT_TRUE(ReadSima(Env::Default(), dir.File("town.sim"), stores, ui, &err));
  }
  std::string Map(const MapOptions& options = MapOptions(), MapReport* report = nullptr) {
    MapSource source;
    source.stores = &stores;
    source.findings = &findings;
    source.input_files = {dir.File("town.sim"), "/somewhere/二つ目.sim"};
    source.zone_text = zone;
    source.residuals = residuals;
    std::string svg;
    MapReport r = WriteSvgMap(source, options, &svg);
    if (report) *report = r;
    return svg;
  }

  RecordingUi ui;
  SurveyStores stores;
  TempDir dir;
  std::vector<Finding> findings;
  std::string zone;
  std::vector<MapResidual> residuals;
};

// A file name of bytes that look like UTF-8 but are not (an overlong
// form, as CP932 text can be) is shown as CP932: the title stays XML.
TEST_F(SvgMapTest, FileNameThatIsNotUtf8StaysWellFormed) {
  Read(kTown);
  MapSource source;
  source.stores = &stores;
  source.input_files = {"G00,,1078.144,1000.0\xe0\x91\x95W=.sim"};
  std::string svg;
  WriteSvgMap(source, MapOptions(), &svg);
  Xml xml(svg);
  EXPECT_NE(xml.doc, nullptr) << "not well-formed XML";
  EXPECT_TRUE(IsValidUtf8(svg));
}

TEST_F(SvgMapTest, WellFormedWithOneElementPerParcelAndPoint) {
  Read(kTown);
  std::string svg = Map();
  ASSERT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
  Xml xml(svg);
  ASSERT_NE(xml.doc, nullptr) << "not well-formed XML:\n" << svg;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(xmlDocGetRootElement(xml.doc)->name)), "svg");
  // Nothing that reaches out: no script, no link to another document.
  for (const char* banned : {"<script", "href", "@import", "url("}) {
    EXPECT_EQ(svg.find(banned), std::string::npos) << banned;
  }

  auto parcels = xml.Children("parcels");
  auto ftens = xml.Children("boundary-points");
  auto ztens = xml.Children("control-points");
  ASSERT_EQ(parcels.size(), static_cast<size_t>(stores.fude.FudeCount()));
  ASSERT_EQ(ftens.size(), static_cast<size_t>(stores.ften.FTenCount()));
  ASSERT_EQ(ztens.size(), static_cast<size_t>(stores.zten.ZTenCount()));
  ASSERT_EQ(parcels.size(), 3u);
  ASSERT_EQ(ftens.size(), 8u);
  ASSERT_EQ(ztens.size(), 1u);
  // Tooltips carry the names as UTF-8 (escaped in the file, whole when parsed).
  EXPECT_EQ(Xml::Text(parcels[1]), "筆 南2&ソ\n頂点 4 点\n面積 300.00 m²");
  EXPECT_EQ(Xml::Text(ftens[1]), "筆界点 杭<2>\nX 0.000  Y 20.000");
  EXPECT_EQ(Xml::Text(ztens[0]), "図根点 図根\"表\"\nX -5.000  Y -5.000");
  // Parcel names at their label points; the title names the files and says
  // that there is no coordinate system.
  std::string names;
  for (xmlNode* n : xml.Children("parcel-names")) names += Xml::Text(n) + "|";
  EXPECT_EQ(names, "南1|南2&ソ|北<1>|");
  std::string title = Xml::Text(xml.ById("title"));
  EXPECT_NE(title.find("town.sim、二つ目.sim"), std::string::npos) << title;
  EXPECT_NE(title.find("座標系なし"), std::string::npos) << title;
  EXPECT_EQ(title.find("省略"), std::string::npos) << title;
  for (const char* id : {"legend", "scale-bar", "north-arrow", "ticks", "tick-labels", "frame"}) {
    EXPECT_NE(xml.ById(id), nullptr) << id;
  }
  zone = "平面直角座標系 第IX系";
  Xml zoned(Map());
  EXPECT_NE(Xml::Text(zoned.ById("title")).find("平面直角座標系 第IX系"), std::string::npos);
}

TEST_F(SvgMapTest, HolesStayUnfilledAndSheetsAreAFaintGridWithTheirNumbers) {
  using F = MapXmlFixture;
  F f;
  f.SquareParcel("A", "1", 0, 0, 20, 20)  // X northing, Y easting, metres
      .Point("h0", "5", "5").Point("h1", "5", "10").Point("h2", "10", "10").Point("h3", "10", "5")
      .Curve("hole", {F::Ref("h0"), F::Ref("h1"), F::Ref("h2"), F::Ref("h3"), F::Ref("h0")})
      .Surface("S2", {"A-C0", "A-C1", "A-C2", "A-C3"}, {{"hole"}})
      .Fude("B", {{"地番", "2"}}, "S2")
      .Sheet("ア-1", "500", {{"-10", "-10"}, {"-10", "90"}, {"50", "90"}, {"50", "-10"}}, {"A"});
  std::string xml_text = f.Xml();
  ReadMapXml(xml_text, "t.xml", stores, ui, MapXmlOptions());
  Xml xml(Map());
  ASSERT_NE(xml.doc, nullptr);
  auto parcels = xml.Children("parcels");
  ASSERT_EQ(parcels.size(), 2u);
  EXPECT_EQ(Xml::Attr(parcels[0], "fill-rule"), "");
  EXPECT_EQ(Xml::Attr(parcels[1], "fill-rule"), "evenodd");
  const std::string d = Xml::Attr(parcels[1], "d");
  EXPECT_EQ(std::count(d.begin(), d.end(), 'M'), 2) << d;
  EXPECT_NE(Xml::Text(parcels[1]).find("面積 375.00 m²"), std::string::npos);  // 400 - 25
  auto sheets = xml.Children("sheets");
  ASSERT_EQ(sheets.size(), 1u);
  // The frame reaches the sheet: 100 m of easting across, the parcels 20.
  const auto pts = PathPoints(Xml::Attr(sheets[0], "d"));
  ASSERT_EQ(pts.size(), 4u);
  const auto parcel = PathPoints(Xml::Attr(parcels[0], "d"));
  EXPECT_NEAR((pts[1].first - pts[0].first) / (MaxY(parcel) - MinY(parcel)), 5.0, 0.01);
  auto numbers = xml.Children("sheet-numbers");
  ASSERT_EQ(numbers.size(), 1u);
  EXPECT_EQ(Xml::Text(numbers[0]), "ア-1");
}

TEST_F(SvgMapTest, NorthIsUpAndEastIsRight) {
  Read(kTown);
  Xml xml(Map());
  ASSERT_NE(xml.doc, nullptr);
  auto parcels = xml.Children("parcels");
  ASSERT_EQ(parcels.size(), 3u);
  auto south_west = PathPoints(Xml::Attr(parcels[0], "d"));
  auto south_east = PathPoints(Xml::Attr(parcels[1], "d"));
  auto north = PathPoints(Xml::Attr(parcels[2], "d"));
  ASSERT_EQ(south_west.size(), 4u);
  // The northern parcel lies wholly above the southern ones, touching them.
  EXPECT_LT(MinY(north), MinY(south_west));
  EXPECT_DOUBLE_EQ(MaxY(north), MinY(south_west));
  EXPECT_DOUBLE_EQ(MaxY(south_west) - MinY(south_west), MaxY(north) - MinY(north));
  // East is to the right.
  EXPECT_GT(MinX(south_east), MinX(south_west));
  // The control point south-west of everything: below and left of it.
  auto ztens = xml.Children("control-points");
  ASSERT_EQ(ztens.size(), 1u);
  auto tri = PathPoints(Xml::Attr(ztens[0], "d"));
  EXPECT_GT(MinY(tri), MaxY(south_west));
  EXPECT_LT(MinX(tri), MinX(south_west));
}

TEST_F(SvgMapTest, LargeDataDropsPointsAndNamesButNeverParcels) {
  Read(kTown);
  const struct {
    MapOptions options;
    bool symbols, point_names, parcel_names, tooltips;
    const char* said;
  } cases[] = {
      {{8, 8, 3, 3, 1000}, false, false, true, true, "点が多いため点の記号と名前を省略"},
      {{9, 8, 3, 3, 1000}, true, false, true, true, "点が多いため点名を省略"},
      {{9, 9, 2, 2, 1000}, true, true, false, false, "筆が多いため地番を省略、筆の説明を省略"},
  };
  for (const auto& c : cases) {
    MapReport report;
    Xml xml(Map(c.options, &report));
    ASSERT_NE(xml.doc, nullptr);
    EXPECT_EQ(report.point_symbols, c.symbols) << c.said;
    EXPECT_EQ(report.point_names, c.point_names) << c.said;
    EXPECT_EQ(report.parcel_names, c.parcel_names) << c.said;
    EXPECT_EQ(xml.Children("parcels").size(), 3u) << c.said;
    EXPECT_EQ(xml.Children("boundary-points").size(), c.symbols ? 8u : 0u) << c.said;
    EXPECT_EQ(xml.Children("control-points").size(), c.symbols ? 1u : 0u) << c.said;
    EXPECT_EQ(xml.ById("point-names") != nullptr, c.point_names) << c.said;
    EXPECT_EQ(xml.ById("parcel-names") != nullptr, c.parcel_names) << c.said;
    EXPECT_EQ(Xml::Text(xml.Children("parcels")[0]).empty(), !c.tooltips) << c.said;
    EXPECT_NE(Xml::Text(xml.ById("title")).find(c.said), std::string::npos)
        << Xml::Text(xml.ById("title"));
  }
}

TEST_F(SvgMapTest, FindingsInRedAtTheirPlacesWithTheirMessages) {
  Read(kTown);
  auto finding = [](FindingPlace place, std::string message) {
    Finding f;
    f.place = place;
    f.message = std::move(message);
    f.file = "/data/town.sim";
    f.line = 7;
    return f;
  };
  findings.push_back(finding(FindingPlace::kPoint, "点が重複 <同じ座標>"));
  findings.back().x = 20000;  // 杭5
  findings.back().y = 15000;
  findings.push_back(finding(FindingPlace::kParcel, "筆が自己交差"));
  findings.back().fude_index = 3;
  findings.push_back(finding(FindingPlace::kSegment, "辺が交差"));
  findings.back().x2 = 40000;
  findings.back().y2 = 15000;
  findings.push_back(finding(FindingPlace::kNone, "ファイル全体: 座標系が不明"));
  findings.push_back(finding(FindingPlace::kParcel, "番号違いの筆"));
  findings.back().fude_index = 4;  // no such parcel: not drawn
  Xml xml(Map());
  ASSERT_NE(xml.doc, nullptr);
  xmlNode* group = xml.ById("findings");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(Xml::Attr(group, "stroke"), "#e00000");
  auto marks = xml.Children("findings");
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(Xml::Text(marks[0]), "警告: 点が重複 <同じ座標>\ntown.sim:7");
  EXPECT_NE(Xml::Text(marks[1]).find("筆が自己交差"), std::string::npos);
  EXPECT_NE(Xml::Text(marks[2]).find("辺が交差"), std::string::npos);
  // The ring is where 杭5 is drawn; the parcel mark has the north parcel's outline.
  auto ftens = xml.Children("boundary-points");
  ASSERT_EQ(ftens.size(), 8u);
  EXPECT_EQ(Xml::Attr(marks[0], "cx"), Xml::Attr(ftens[4], "cx"));
  EXPECT_EQ(Xml::Attr(marks[0], "cy"), Xml::Attr(ftens[4], "cy"));
  EXPECT_EQ(Xml::Attr(marks[1], "d"), Xml::Attr(xml.Children("parcels")[2], "d"));
  // The finding without a place is listed beside the map.
  EXPECT_NE(Xml::Text(xml.ById("file-findings")).find("ファイル全体: 座標系が不明"),
            std::string::npos);
  EXPECT_NE(Xml::Text(xml.ById("title")).find("指摘 5 件"), std::string::npos);
}

// A fit's control points: a ring at each, its residual an arrow enlarged by
// the round factor the legend gives, labelled with its length.
TEST_F(SvgMapTest, ResidualsOfAFitAreArrowsEnlargedByARoundFactor) {
  Read(kTown);
  {
    Xml plain(Map());
    EXPECT_EQ(plain.ById("residuals"), nullptr);  // none without a fit
    EXPECT_EQ(plain.ById("residual-legend"), nullptr);
  }
  MapReport report;
  residuals = {{Sjis("杭5"), 20000, 15000, 0.003, -0.004}, {"K8", 20000, 30000, 0, 0}};
  Xml xml(Map(MapOptions(), &report));
  ASSERT_NE(xml.doc, nullptr);
  const auto marks = xml.Children("residuals");
  ASSERT_EQ(marks.size(), 2u);
  // The ring where 杭5 is drawn; the label and the tooltip.
  const auto ftens = xml.Children("boundary-points");
  xmlNode* ring = marks[0]->children;
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(Xml::Attr(ring, "cx"), Xml::Attr(ftens[4], "cx"));
  EXPECT_EQ(Xml::Attr(ring, "cy"), Xml::Attr(ftens[4], "cy"));
  EXPECT_EQ(Xml::Text(marks[0]), "5.0 mm基準点 杭5\n残差 5.0 mm (X -0.0040 m、Y +0.0030 m)");
  EXPECT_EQ(Xml::Text(marks[1]).substr(0, 6), "0.0 mm");
  // The legend's factor, a round one, makes the arrow of 5 mm some tens of
  // pixels long, pointing east and south.
  const std::string legend = Xml::Text(xml.ById("residual-legend"));
  ASSERT_EQ(legend.rfind("基準点の残差（×", 0), 0u) << legend;
  const long factor = std::atol(legend.c_str() + std::string("基準点の残差（×").size());
  ASSERT_GT(factor, 0);
  std::string digits = std::to_string(factor);
  EXPECT_TRUE(digits[0] == '1' || digits[0] == '2' || digits[0] == '5') << factor;
  EXPECT_EQ(digits.find_first_not_of('0', 1), std::string::npos) << factor;
  const auto arrow = PathPoints(Xml::Attr(ring->next, "d"));
  ASSERT_GE(arrow.size(), 2u);
  const double du = arrow[1].first - arrow[0].first, dv = arrow[1].second - arrow[0].second;
  const double units = 0.005 * 1000 * static_cast<double>(factor) / static_cast<double>(report.unit);
  EXPECT_NEAR(std::hypot(du, dv), units, 1.5);
  EXPECT_NEAR(du / dv, 0.003 / 0.004, 0.05);  // east 3 mm, south 4 mm
  EXPECT_GT(du, 0);
  EXPECT_GT(dv, 0);
  // No arrow for a residual of nothing.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(marks[1]->children->next->name)), "text");
}

TEST_F(SvgMapTest, EmptyStoresAndOddNamesStillGiveAWellFormedMap) {
  // Nothing read at all.
  Xml empty(Map());
  ASSERT_NE(empty.doc, nullptr);
  EXPECT_TRUE(empty.Children("parcels").empty());
  // Control bytes and bytes that are not CP932 in names; a parcel of one point.
  ReadBytes("A01,1,a\x01\x1f" "b,1.000,1.000,,\r\nA01,2,\x80\xff,2.000,2.000,,\r\n"
       "D00,1,\x7f,1,\r\nB01,1,\r\nD99,\r\n");
  std::string svg = Map();
  Xml xml(svg);
  ASSERT_NE(xml.doc, nullptr) << svg;
  EXPECT_EQ(xml.Children("parcels").size(), 1u);
  EXPECT_EQ(Xml::Text(xml.Children("boundary-points")[0]).rfind("筆界点 ab\n", 0), 0u);
}

}  // namespace
}  // namespace sima2mif
