// Conversions placed by a fit to control points: the tables land on the
// true plane coordinates, the residual report, bad control sets refused
// with nothing written.
#include "run/georef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "core/cp932.h"
#include "core/errors.h"
#include "core/plane_zones.h"
#include "run/conversion.h"
#include "tests/map_xml_fixture.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

namespace fs = std::filesystem;

// Survey axes, metres: x is X (northing), y is Y (easting).
using Xy = PlanePoint;

// How the truth turns local coordinates into the zone's:
// zone = M·(local − local0) + zone0.
struct Placement {
  double m11, m12, m21, m22;
  Xy local0, zone0;
  Xy Zone(Xy l) const {
    const double dx = l.x - local0.x, dy = l.y - local0.y;
    return {zone0.x + m11 * dx + m12 * dy, zone0.y + m21 * dx + m22 * dy};
  }
  // The local point of a zone point, rounded to millimetres as a SIMA
  // file holds it.
  Xy Local(Xy z) const {
    const double det = m11 * m22 - m12 * m21;
    const double dx = z.x - zone0.x, dy = z.y - zone0.y;
    const double lx = local0.x + (m22 * dx - m12 * dy) / det;
    const double ly = local0.y + (-m21 * dx + m11 * dy) / det;
    return {std::round(lx * 1000) / 1000, std::round(ly * 1000) / 1000};
  }
};

Placement Similarity(double scale, double degrees, Xy local0, Xy zone0) {
  const double r = degrees * std::numbers::pi / 180;
  const double c = scale * std::cos(r), s = scale * std::sin(r);
  return {c, -s, s, c, local0, zone0};
}

// The survey in zone IX: six boundary points making two parcels of
// 15 m × 20 m, two control points (図根点) T.1 and T.2, K3 where T.1 is,
// DUP twice in different places, and R7 defined twice.
struct SurveyPoint {
  int number;
  const char* name;
  Xy zone;
};
const SurveyPoint kPoints[] = {
    {1, "P1", {-34050.000, -8920.000}}, {2, "P2", {-34050.000, -8900.000}},
    {3, "P3", {-34050.000, -8880.000}}, {4, "P4", {-34035.000, -8920.000}},
    {5, "P5", {-34035.000, -8900.000}}, {6, "P6", {-34035.000, -8880.000}},
    {21, "T.1", {-34062.345, -8928.500}}, {22, "T.2", {-34004.900, -8869.800}},
    {23, "K3", {-34062.345, -8928.500}}, {31, "DUP", {-34070.000, -8950.000}},
    {32, "DUP", {-34071.000, -8950.000}}, {7, "R7", {-34000.000, -8990.000}},
};
const Xy kR7First{-34001.000, -8991.000};  // R7's first definition

std::string Coord(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

// The SIMA file of the survey in local coordinates.
std::string SimaText(const Placement& p) {
  std::string t = "G00,01,placed,\r\nA00,\r\n";
  const Xy r7 = p.Local(kR7First);
  t += "A01,7,R7," + Coord(r7.x) + "," + Coord(r7.y) + ",,\r\n";
  for (const SurveyPoint& s : kPoints) {
    const Xy l = p.Local(s.zone);
    t += "A01," + std::to_string(s.number) + "," + s.name + "," + Coord(l.x) + "," + Coord(l.y) +
         ",,\r\n";
  }
  t += "A99,\r\nD00,1,1-1,1,\r\nB01,1,P1,\r\nB01,2,P2,\r\nB01,5,P5,\r\nB01,4,P4,\r\nD99,\r\n";
  t += "D00,2,1-2,1,\r\nB01,2,P2,\r\nB01,3,P3,\r\nB01,6,P6,\r\nB01,5,P5,\r\nD99,\r\n";
  return t;
}

const SurveyPoint& Point(const std::string& name) {
  for (const SurveyPoint& s : kPoints) {
    if (name == s.name) return s;
  }
  throw std::runtime_error("no point " + name);
}

// A control file of the named points at the zone coordinates of their
// local points (to 0.1 mm, so that an affine fit of three points does not
// carry the millimetres of the file far out); "ZZ9" stands for a point the
// input does not have.
std::string ControlText(const Placement& p, const std::vector<std::string>& names) {
  std::string t = "点名,X,Y\r\n";
  for (const std::string& n : names) {
    const Xy z = n == "ZZ9" ? Xy{-34000, -8800} : p.Zone(p.Local(Point(n).zone));
    char line[96];
    std::snprintf(line, sizeof line, "%s,%.4f,%.4f\r\n", n.c_str(), z.x, z.y);
    t += line;
  }
  return Sjis(t);
}

// The "Point x y" and region vertices of a MIF file, in survey axes.
std::vector<Xy> MifCoords(const std::string& mif) {
  std::vector<Xy> out;
  std::istringstream in(mif);
  std::string line;
  bool region = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    double e, n;
    if (std::sscanf(line.c_str(), "Point %lf %lf", &e, &n) == 2) {
      out.push_back({n, e});
    } else if (line.rfind("Region", 0) == 0) {
      region = true;
    } else if (region && std::sscanf(line.c_str(), "%lf %lf", &e, &n) == 2) {
      out.push_back({n, e});
    }
  }
  return out;
}

class GeorefTest : public ::testing::Test {
 protected:
  GeorefTest() : ctx{stores, ui, Env::Default(), dir.File("bin/sima2mif"), params} {
    fs::create_directories(dir.File("out"));
  }

  ConversionSummary Convert(const Placement& p, const std::vector<std::string>& controls,
                            FitKind kind = FitKind::kHelmert) {
    WriteFileBytes(dir.File("local.sim"), Sjis(SimaText(p)));
    WriteFileBytes(dir.File("基準点.csv"), ControlText(p, controls));
    options.control_path = dir.File("基準点.csv");
    options.fit = kind;
    return ConvertFiles(Ctx(), {dir.File("local.sim")}, dir.File("out/"), "調査後", "筆界点",
                        "図根点", options);
  }
  std::string Out(const std::string& name) { return ReadFileBytes(dir.File("out/" + name)); }

  RecordingUi ui;
  SurveyStores stores;
  TempDir dir;
  std::string params = *PlaneZoneParams(9, ZoneDatum::kJgd2011);
  ConversionOptions options;
  ConversionContext ctx;
  // The context with the parameters as they stand now.
  const ConversionContext& Ctx() {
    ctx.coordsys_params = params;
    return ctx;
  }
};

// The boundary points in number order, then the control points, then the
// parcels' vertices, as the tables hold them.
std::vector<Xy> ExpectedZone(const Placement& p) {
  std::vector<Xy> z;
  for (const char* n : {"P1", "P2", "P3", "P4", "P5", "P6"}) z.push_back(p.Zone(p.Local(Point(n).zone)));
  for (int number : {7, 21, 22, 23, 31, 32}) {
    for (const SurveyPoint& s : kPoints) {
      if (s.number == number) z.push_back(p.Zone(p.Local(s.zone)));
    }
  }
  for (const char* n : {"P1", "P2", "P5", "P4", "P1", "P2", "P3", "P6", "P5", "P2"}) {
    z.push_back(p.Zone(p.Local(Point(n).zone)));
  }
  return z;
}

TEST_F(GeorefTest, TablesLandOnTheTruePlaneCoordinates) {
  const Xy zone0{-34030, -8900};
  const struct {
    const char* name;
    FitKind kind;
    Placement truth;
    std::vector<std::string> controls;
  } cases[] = {
      {"Helmert, 2 points", FitKind::kHelmert, Similarity(1.0003, 23.5, {1000, 2000}, zone0),
       {"T.1", "T.2"}},
      {"Helmert, 4 points, local coordinates of 10^5 m", FitKind::kHelmert,
       Similarity(0.9997, -131.25, {100000, -100000}, zone0), {"T.1", "P1", "P6", "T.2"}},
      {"affine, 3 points", FitKind::kAffine, {1.0004, 0.012, -0.009, 0.9991, {500, 500}, zone0},
       {"T.1", "T.2", "P3"}},
      {"affine, 5 points, 10^5 m", FitKind::kAffine,
       {0.6, -0.8005, 0.8, 0.6002, {-120000, 130000}, zone0}, {"P1", "P3", "P6", "T.1", "T.2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stores.Clear();
    const ConversionSummary s = Convert(c.truth, c.controls, c.kind);
    std::vector<Xy> got = MifCoords(Out("筆界点.MIF"));
    for (const Xy& q : MifCoords(Out("図根点.MIF"))) got.push_back(q);
    for (const Xy& q : MifCoords(Out("調査後.MIF"))) got.push_back(q);
    const std::vector<Xy> want = ExpectedZone(c.truth);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, want[i].x, 0.001) << i;
      EXPECT_NEAR(got[i].y, want[i].y, 0.001) << i;
    }
    // In the zone's coordinate system, with a report of every control point.
    EXPECT_NE(Out("調査後.MIF").find("CoordSys Earth Projection " + params), std::string::npos);
    ASSERT_TRUE(s.control_fit);
    EXPECT_EQ(s.control_fit->rows.size(), c.controls.size());
    EXPECT_LT(s.control_fit->rmse, 0.001);
    const std::string csv = Out("変換残差.csv");
    EXPECT_NE(csv.find(Sjis("点数," + std::to_string(c.controls.size()) + "\r\n")), std::string::npos);
    EXPECT_NE(SummaryText(s).find(std::string(FitKindName(c.kind)) + " (基準点 " +
                                  std::to_string(c.controls.size()) + " 点): RMSE 0.000"),
              std::string::npos)
        << SummaryText(s);
  }
}

TEST_F(GeorefTest, LabelsBoxesAreasAndFindingsFollowThePlacedData) {
  const Placement truth = Similarity(1.02, 30, {100000, 100000}, {-34030, -8900});
  options.areas = true;
  const ConversionSummary s = Convert(truth, {"T.1", "T.2", "P1", "P6"});
  // Label points inside their parcels' placed outlines: the box of parcel
  // 1-1 spans P1..P5 in the zone.
  const std::string fude = Out("調査後.MIF");
  double lx = 0, ly = 0;
  const size_t at = fude.find("Center ");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(std::sscanf(fude.c_str() + at, "Center %lf %lf", &lx, &ly), 2);
  EXPECT_GT(ly, -34050.01);
  EXPECT_LT(ly, -34034.99);
  EXPECT_GT(lx, -8920.01);
  EXPECT_LT(lx, -8899.99);
  // The areas of the placed parcels (about 300 m², not the local
  // 300 / 1.02²): exactly those of the vertices written.
  const std::vector<Xy> ring = MifCoords(fude);
  ASSERT_EQ(ring.size(), 10u);
  double twice = 0;
  for (size_t i = 0; i + 1 < 5; ++i) twice += ring[i].y * ring[i + 1].x - ring[i + 1].y * ring[i].x;
  const std::string areas = Out("筆面積.csv");
  const size_t row = areas.find("\"1-1\",");
  ASSERT_NE(row, std::string::npos);
  const double area = std::atof(areas.c_str() + row + 6);
  EXPECT_NEAR(area, std::abs(twice) / 2, 0.0101);
  EXPECT_NEAR(area, 300, 0.1);
  // The check pass saw the zone: the data's centre lies in Japan, and the
  // redefinition of R7 is shown where R7 now is.
  bool centre = false, redefined = false;
  for (const Finding& f : s.findings) {
    if (f.message.find("データの中心 (X=-340") != std::string::npos) centre = true;
    if (f.message.find("再定義") != std::string::npos) {
      redefined = true;
      const Xy r7 = truth.Zone(truth.Local(Point("R7").zone));
      EXPECT_NEAR(f.y / 1000.0, r7.x, 0.001);
      EXPECT_NEAR(f.x / 1000.0, r7.y, 0.001);
    }
    EXPECT_EQ(f.message.find("日本の外"), std::string::npos) << f.message;
  }
  EXPECT_TRUE(centre);
  EXPECT_TRUE(redefined);
}

TEST_F(GeorefTest, PointsLeftOutAreANoticeAndEarlierRecordsStayAsTheyWere) {
  const Placement truth = Similarity(1.0, 90, {0, 0}, {-34030, -8900});
  // A first conversion without control points: its records stay local.
  WriteFileBytes(dir.File("first.sim"), Sjis(SimaText(truth)));
  ConvertFiles(Ctx(), {dir.File("first.sim")}, dir.File("out/"), "調査後", "筆界点", "図根点");
  const std::vector<Xy> first = MifCoords(Out("筆界点.MIF"));
  ASSERT_EQ(first.size(), 6u);
  const ConversionSummary s = Convert(truth, {"T.1", "ZZ9", "DUP", "T.2", "P2"});
  const std::vector<Xy> both = MifCoords(Out("筆界点.MIF"));
  ASSERT_EQ(both.size(), 12u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(both[i].x, first[i].x);
    EXPECT_EQ(both[i].y, first[i].y);
    EXPECT_NEAR(both[6 + i].x, ExpectedZone(truth)[i].x, 0.001);
    EXPECT_NEAR(both[6 + i].y, ExpectedZone(truth)[i].y, 0.001);
  }
  ASSERT_TRUE(s.control_fit);
  EXPECT_EQ(s.control_fit->rows.size(), 3u);
  EXPECT_EQ(s.control_fit->unmatched, std::vector<std::string>{"ZZ9"});
  EXPECT_EQ(s.control_fit->ambiguous, std::vector<std::string>{"DUP"});
  const std::string notice = dir.File("基準点.csv") +
                             ": 入力に同じ点名の点がない基準点 1 点は変換に使いません: ZZ9。"
                             "入力に同じ点名で座標の異なる点が複数ある基準点 1 点は変換に使いません: DUP";
  EXPECT_EQ(ui.messages, std::vector<std::string>{notice});
  const std::string csv = Out("変換残差.csv");
  EXPECT_NE(csv.find(Sjis("入力に同じ点名の点がない基準点,\"ZZ9\"\r\n")), std::string::npos);
  EXPECT_NE(csv.find(Sjis("入力に同じ点名で座標の異なる点が複数ある基準点,\"DUP\"\r\n")),
            std::string::npos);
}

TEST_F(GeorefTest, BadControlSetsAreRefusedWithNothingWritten) {
  const Placement truth = Similarity(1.0001, 10, {1000, 1000}, {-34030, -8900});
  const struct {
    const char* name;
    std::vector<std::string> controls;
    FitKind kind;
    std::string control_text;  // replaces the control file when given
    double max_residual;
    bool zone;
    long line;
    std::string message;  // parts, separated by |
  } cases[] = {
      {"a point half a metre off", {}, FitKind::kHelmert,
       "T.1,-34062.345,-8928.500\r\nT.2,-34004.900,-8869.800\r\nP1,-34050.000,-8919.500\r\n"
       "P6,-34035.000,-8880.000\r\n",
       0.10, true, 0, "許容値 0.100 m を超える基準点があります: P1 0.|RMSE"},
      {"a residual over a smaller limit", {}, FitKind::kHelmert,
       "T.1,-34062.345,-8928.500\r\nT.2,-34004.900,-8869.800\r\nP1,-34050.000,-8920.000\r\n"
       "P6,-34035.000,-8880.000\r\n",
       0.0001, true, 0, "許容値 0.0001 m を超える基準点があります"},
      {"too few matched", {"T.1", "ZZ9"}, FitKind::kHelmert, "", 0.1, true, 0,
       "ヘルマート変換には、入力の点と点名が対応する基準点が 2 点以上必要ですが、1 点 (T.1) "
       "しかありません。入力に同じ点名の点がない基準点: ZZ9"},
      {"too few for affine", {"T.1", "T.2", "DUP"}, FitKind::kAffine, "", 0.1, true, 0,
       "アフィン変換には|3 点以上|2 点 (T.1、T.2)|座標の異なる点が複数ある基準点: DUP"},
      {"one place", {"T.1", "K3"}, FitKind::kHelmert, "T.1,-34062.345,-8928.500\r\nK3,-34000,-8900\r\n",
       0.1, true, 0, "基準点 (T.1、K3) は入力ですべて同じ位置にあり"},
      {"one line, affine", {"P1", "P2", "P3"}, FitKind::kAffine, "", 0.1, true, 0,
       "基準点 (P1、P2、P3) は入力で一直線上に並んでいて、アフィン変換を決められません"},
      {"no zone", {"T.1", "T.2"}, FitKind::kHelmert, "", 0.1, false, 0, "座標系 (平面直角座標系の系)"},
      {"a fault in the control file", {}, FitKind::kHelmert, "T.1,-34062.345,-8928.500\r\nT.2,x,1\r\n",
       0.1, true, 2, "X座標 \"x\" は数値ではありません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : kDefaultTableFiles) WriteFileBytes(dir.File(std::string("out/") + name), "kept");
    WriteFileBytes(dir.File("out/変換残差.csv"), "kept");
    const auto before = SnapshotDir(dir.File("out"));
    const SurveyStores::Mark mark = stores.GetMark();
    params = c.zone ? *PlaneZoneParams(9, ZoneDatum::kJgd2011) : "";
    options.max_residual = c.max_residual;
    try {
      WriteFileBytes(dir.File("local.sim"), Sjis(SimaText(truth)));
      WriteFileBytes(dir.File("基準点.csv"),
                     c.control_text.empty() ? ControlText(truth, c.controls) : Sjis(c.control_text));
      options.control_path = dir.File("基準点.csv");
      options.fit = c.kind;
      ConvertFiles(Ctx(), {dir.File("local.sim")}, dir.File("out/"), "調査後", "筆界点", "図根点",
                   options);
      ADD_FAILURE() << "not refused";
    } catch (const ConvError& e) {
      EXPECT_EQ(e.path(), dir.File("基準点.csv"));
      EXPECT_EQ(e.line(), c.line);
      std::istringstream parts(c.message);
      std::string part;
      while (std::getline(parts, part, '|')) {
        EXPECT_NE(e.message().find(part), std::string::npos) << e.message();
      }
    }
    EXPECT_EQ(SnapshotDir(dir.File("out")), before);
    const SurveyStores::Mark after = stores.GetMark();
    EXPECT_EQ(after.ftens, mark.ftens);
    EXPECT_EQ(after.ztens, mark.ztens);
    EXPECT_EQ(after.fudes, mark.fudes);
    EXPECT_EQ(after.vtxs, mark.vtxs);
  }
}

// A map XML of 任意座標系: two parcels, their boundary points (点番名),
// two control points (名称) and a sheet, all placed by the fit; a map of
// 公共座標 is placed already and refused.
TEST_F(GeorefTest, ArbitraryMapXmlIsPlacedAndAPublicOneRefused) {
  const Placement truth = Similarity(0.9998, -35, {500, 500}, {-34030, -8900});
  const auto map = [](const std::string& crs) {
    MapXmlFixture m(crs);
    m.SquareParcel("A", "1-1", 500, 500, 520, 515).SquareParcel("B", "1-2", 500, 515, 520, 530);
    m.BoundaryPoint("101", "A-P0").BoundaryPoint("102", "A-P2").BoundaryPoint("103", "B-P2");
    m.Point("K1pt", "480.000", "490.000").ControlPoint("Ｋ１", "K1pt", "街区基準点", "金属標");
    m.Point("K2pt", "540.000", "545.000").ControlPoint("K2", "K2pt", "街区基準点", "金属標");
    m.Sheet("S-1", "500", {{"470", "480"}, {"470", "560"}, {"560", "560"}, {"560", "480"}}, {"A", "B"});
    return m.Xml();
  };
  // The control file's names in another width; their local points.
  const std::pair<const char*, Xy> controls[] = {
      {"K1", {480, 490}}, {"K2", {540, 545}}, {"１０１", {500, 500}}, {"103", {520, 530}}};
  std::string text = "点名,X,Y\r\n";
  for (const auto& [name, local] : controls) {
    char line[96];
    const Xy z = truth.Zone(local);
    std::snprintf(line, sizeof line, "%s,%.4f,%.4f\r\n", name, z.x, z.y);
    text += line;
  }
  WriteFileBytes(dir.File("基準点.csv"), Sjis(text));
  options.control_path = dir.File("基準点.csv");
  WriteFileBytes(dir.File("local.xml"), map("任意座標系"));
  const ConversionSummary s =
      ConvertFiles(Ctx(), {dir.File("local.xml")}, dir.File("out/"), "調査後", "筆界点", "図根点", options);
  ASSERT_TRUE(s.control_fit);
  EXPECT_EQ(s.control_fit->rows.size(), 4u);
  EXPECT_LT(s.control_fit->rmse, 0.001);
  // The reader says the map is placed, not that it stays without a zone.
  bool told = false;
  for (const Finding& f : s.findings) {
    EXPECT_EQ(f.message.find("NonEarth"), std::string::npos) << f.message;
    told = told || f.message.find("基準点ファイルの点に合わせて平面直角座標系に置きます") != std::string::npos;
  }
  EXPECT_TRUE(told);
  // Every point, vertex and sheet corner where the truth puts it, in the
  // zone's system.
  const struct {
    const char* table;
    std::vector<Xy> local;
  } tables[] = {
      {"筆界点.MIF", {{500, 500}, {520, 515}, {520, 530}}},
      {"図根点.MIF", {{480, 490}, {540, 545}}},
      {"調査後.MIF", {{500, 500}, {500, 515}, {520, 515}, {520, 500}, {500, 500},
                      {500, 515}, {500, 530}, {520, 530}, {520, 515}, {500, 515}}},
      {"図郭.MIF", {{470, 480}, {470, 560}, {560, 560}, {560, 480}, {470, 480}}},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(t.table);
    const std::string mif = Out(t.table);
    EXPECT_NE(mif.find("CoordSys Earth Projection " + params), std::string::npos);
    const std::vector<Xy> got = MifCoords(mif);
    ASSERT_EQ(got.size(), t.local.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, truth.Zone(t.local[i]).x, 0.001) << i;
      EXPECT_NEAR(got[i].y, truth.Zone(t.local[i]).y, 0.001) << i;
    }
  }

  // A map of 公共座標9系 with the same control points: refused, nothing
  // written, nothing of it left in the stores.
  WriteFileBytes(dir.File("public.xml"), map("公共座標9系"));
  const auto before = SnapshotDir(dir.File("out"));
  const SurveyStores::Mark mark = stores.GetMark();
  try {
    ConvertFiles(Ctx(), {dir.File("public.xml")}, dir.File("out/"), "調査後", "筆界点", "図根点", options);
    ADD_FAILURE() << "not refused";
  } catch (const ConvError& e) {
    EXPECT_EQ(e.path(), dir.File("public.xml"));
    EXPECT_NE(e.message().find("公共座標9系の地図は平面直角座標系の座標を持っているため"),
              std::string::npos)
        << e.message();
  }
  EXPECT_EQ(SnapshotDir(dir.File("out")), before);
  EXPECT_EQ(stores.GetMark().fudes, mark.fudes);
  EXPECT_EQ(stores.GetMark().sheets, mark.sheets);
}

// The command line: --control, --fit and --max-residual; the summary
// gives the RMSE and the worst point, the map the residuals; a refused fit
// writes nothing, not even the output folder.
TEST_F(GeorefTest, CommandLinePlacesByControlPointsOrRefusesWritingNothing) {
  const Placement truth = Similarity(1.0002, -12, {3000, 4000}, {-34030, -8900});
  WriteFileBytes(dir.File("local.sim"), Sjis(SimaText(truth)));
  // P6 is 4 mm off to the north: the worst point.
  std::string text = ControlText(truth, {"T.1", "T.2", "P1", "P3"});
  const Xy p6 = truth.Zone(truth.Local(Point("P6").zone));
  text += "P6," + Coord(p6.x + 0.004) + "," + Coord(p6.y) + "\r\n";
  WriteFileBytes(dir.File("基準点.csv"), text);
  CliEnv env;
  env.exe_path = dir.File("bin/sima2mif");
  std::ostringstream out, err;
  const std::vector<std::string> args = {"-o", dir.File("cli"), "--zone", "9", "--control",
                                         dir.File("基準点.csv"), "--fit", "affine",
                                         dir.File("local.sim")};
  ASSERT_EQ(RunCli(args, out, err, env), 0) << err.str();
  std::string line = err.str().substr(err.str().find("変換終了"));
  line = line.substr(0, line.find('\n'));
  EXPECT_NE(line.find("アフィン変換 (基準点 5 点): RMSE 0.00"), std::string::npos) << line;
  EXPECT_NE(line.find(" m (P6) → "), std::string::npos) << line;
  EXPECT_TRUE(fs::exists(dir.File("cli/変換残差.csv")));
  // The map shows the five points' residuals.
  const std::string html = ReadFileBytes(dir.File("cli/調査後.html"));
  const size_t group = html.find("\"residuals\":[");
  ASSERT_NE(group, std::string::npos);
  size_t marks = 0;
  for (size_t at = html.find("{\"name\":", group); at != std::string::npos;
       at = html.find("{\"name\":", at + 1)) {
    ++marks;
  }
  EXPECT_EQ(marks, 5u);

  // A limit below P6's residual: exit 1 naming P6, no folder made.
  err.str("");
  std::vector<std::string> strict = args;
  strict[1] = dir.File("strict");
  strict.insert(strict.begin(), {"--max-residual", "0.002"});
  EXPECT_EQ(RunCli(strict, out, err, env), 1);
  EXPECT_NE(err.str().find("許容値 0.002 m を超える基準点があります: P6 0.00"), std::string::npos)
      << err.str();
  EXPECT_FALSE(fs::exists(dir.File("strict")));
}

// Least squares worked out apart from the program's fit: the normal
// equations of the uncentred points in long double, solved by Gaussian
// elimination. Returns the residuals' root mean square.
double IndependentRmse(FitKind kind, const std::vector<Xy>& local, const std::vector<Xy>& given) {
  const size_t u = kind == FitKind::kHelmert ? 4 : 6;
  long double n[6][7] = {};  // the normal equations, right side last
  const auto add = [&](const long double* row, long double value) {
    for (size_t i = 0; i < u; ++i) {
      for (size_t j = 0; j < u; ++j) n[i][j] += row[i] * row[j];
      n[i][u] += row[i] * value;
    }
  };
  // Helmert (a, b, c, d): X = a·x − b·y + c, Y = b·x + a·y + d.
  // Affine (a1, a2, a0, b1, b2, b0).
  const auto rows = [&](Xy l, long double rx[6], long double ry[6]) {
    if (kind == FitKind::kHelmert) {
      const long double x[6] = {l.x, -l.y, 1, 0, 0, 0}, y[6] = {l.y, l.x, 0, 1, 0, 0};
      std::copy(x, x + 6, rx);
      std::copy(y, y + 6, ry);
    } else {
      const long double x[6] = {l.x, l.y, 1, 0, 0, 0}, y[6] = {0, 0, 0, l.x, l.y, 1};
      std::copy(x, x + 6, rx);
      std::copy(y, y + 6, ry);
    }
  };
  for (size_t k = 0; k < local.size(); ++k) {
    long double rx[6], ry[6];
    rows(local[k], rx, ry);
    add(rx, given[k].x);
    add(ry, given[k].y);
  }
  for (size_t c = 0; c < u; ++c) {
    size_t pivot = c;
    for (size_t r = c + 1; r < u; ++r) {
      if (std::fabs(n[r][c]) > std::fabs(n[pivot][c])) pivot = r;
    }
    std::swap(n[c], n[pivot]);
    for (size_t r = 0; r < u; ++r) {
      if (r == c) continue;
      const long double f = n[r][c] / n[c][c];
      for (size_t j = c; j <= u; ++j) n[r][j] -= f * n[c][j];
    }
  }
  long double sum = 0;
  for (size_t k = 0; k < local.size(); ++k) {
    long double rx[6], ry[6], px = 0, py = 0;
    rows(local[k], rx, ry);
    for (size_t i = 0; i < u; ++i) {
      px += rx[i] * n[i][u] / n[i][i];
      py += ry[i] * n[i][u] / n[i][i];
    }
    sum += (given[k].x - px) * (given[k].x - px) + (given[k].y - py) * (given[k].y - py);
  }
  return static_cast<double>(std::sqrt(sum / static_cast<long double>(local.size())));
}

// A value of the report's row that begins with `label`.
double ReportValue(const std::string& csv, const std::string& label) {
  const size_t at = csv.find("\n" + Sjis(label) + ",");
  if (at == std::string::npos) return -1;
  return std::atof(csv.c_str() + at + 1 + Sjis(label).size() + 1);
}

// Control points a few millimetres off their true places: the report's
// RMSE is that of an independent least-squares fit, and the tables lie
// within the noise of the truth.
TEST_F(GeorefTest, ReportedRmseIsThatOfAnIndependentLeastSquaresFit) {
  const char* names[] = {"T.1", "T.2", "P1", "P3", "P4", "P6"};
  const Xy noise[] = {{0.004, -0.002}, {-0.003, 0.001}, {0.001, 0.005},
                      {-0.002, -0.004}, {0.003, 0.002}, {-0.004, 0.0}};
  const struct {
    FitKind kind;
    Placement truth;
  } cases[] = {
      {FitKind::kHelmert, Similarity(1.00015, 57.25, {2000, -3000}, {-34030, -8900})},
      {FitKind::kAffine, {0.9996, 0.0004, -0.0007, 1.0002, {100000, 100000}, {-34030, -8900}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FitKindName(c.kind));
    stores.Clear();
    std::string text = "点名,X,Y\r\n";
    std::vector<Xy> local, given;
    for (size_t i = 0; i < std::size(names); ++i) {
      const Xy l = c.truth.Local(Point(names[i]).zone);
      const Xy z = c.truth.Zone(l);
      char line[96];
      std::snprintf(line, sizeof line, "%s,%.4f,%.4f\r\n", names[i], z.x + noise[i].x,
                    z.y + noise[i].y);
      text += line;
      double gx, gy;
      ASSERT_EQ(std::sscanf(std::strchr(line, ',') + 1, "%lf,%lf", &gx, &gy), 2);
      local.push_back(l);
      given.push_back({gx, gy});
    }
    WriteFileBytes(dir.File("local.sim"), Sjis(SimaText(c.truth)));
    WriteFileBytes(dir.File("基準点.csv"), Sjis(text));
    options.control_path = dir.File("基準点.csv");
    options.fit = c.kind;
    const ConversionSummary s = ConvertFiles(Ctx(), {dir.File("local.sim")}, dir.File("out/"),
                                             "調査後", "筆界点", "図根点", options);
    const double want = IndependentRmse(c.kind, local, given);
    EXPECT_GT(want, 0.002);
    EXPECT_LT(want, 0.005);
    ASSERT_TRUE(s.control_fit);
    EXPECT_NEAR(s.control_fit->rmse, want, 1e-9);
    const std::string csv = Out("変換残差.csv");
    EXPECT_NEAR(ReportValue(csv, "RMSE"), want, 0.5e-6) << csv;
    // The RMSE worked out again from the report's rows.
    double sum = 0;
    std::istringstream rows(csv);
    std::string row;
    std::getline(rows, row);
    for (size_t i = 0; i < std::size(names); ++i) {
      ASSERT_TRUE(std::getline(rows, row));
      const double d = std::atof(row.c_str() + row.rfind(',') + 1);
      sum += d * d;
    }
    EXPECT_NEAR(std::sqrt(sum / std::size(names)), want, 1e-6);
    // The boundary points within the noise of the truth.
    const std::vector<Xy> got = MifCoords(Out("筆界点.MIF"));
    ASSERT_EQ(got.size(), 6u);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, ExpectedZone(c.truth)[i].x, 0.006) << i;
      EXPECT_NEAR(got[i].y, ExpectedZone(c.truth)[i].y, 0.006) << i;
    }
  }
}

// The report's columns and rounding, from a fit made by hand.
TEST(ResidualCsvTest, ColumnsParametersAndRounding) {
  ControlFit f;
  f.control_path = "k.csv";
  f.max_residual = 0.1;
  f.fit.kind = FitKind::kHelmert;
  const double r = (12 + 34 / 60.0 + 56.789 / 3600) * std::numbers::pi / 180;
  f.fit.a1 = f.fit.b2 = 1.0002 * std::cos(r);
  f.fit.b1 = 1.0002 * std::sin(r);
  f.fit.a2 = -f.fit.b1;
  f.fit.a0 = -35012.34567;
  f.fit.b0 = 12345.6;
  ControlFit::Row a;
  a.name = "T.1";
  a.given = {-35000.1234, 12345.678};  // as the file gave them
  a.placed_x = -35000120;
  a.placed_y = 12345679;
  a.residual = {-0.00336, -0.00104};
  a.distance = 0.0035172;
  ControlFit::Row b;
  b.name = Sjis("境界\"杭\",1");
  b.given = {-0.5, 0.25};
  b.placed_x = -1;
  b.placed_y = 0;
  b.residual = {0.01234, -0.0000004};  // rounds to 0.000000, shown without a sign
  b.distance = 0.0123401;
  f.rows = {a, b};
  f.rmse = 0.0090762;
  f.worst = 1;
  f.unmatched = {"ZZ9"};
  const std::string want = Sjis(
      "点名,既知X,既知Y,変換後X,変換後Y,dX,dY,残差\r\n"
      "\"T.1\",-35000.1234,12345.678,-35000.120,12345.679,-0.003360,-0.001040,0.003517\r\n"
      "\"境界\"\"杭\"\",1\",-0.500,0.250,-0.001,0.000,0.012340,0.000000,0.012340\r\n"
      "\r\n"
      "変換,ヘルマート変換\r\n"
      "式,\"X = a*x - b*y + c, Y = b*x + a*y + d (x, y は入力の座標)\"\r\n"
      "a,0.976178764037\r\n"
      "b,0.217887724856\r\n"
      "c,-35012.3457\r\n"
      "d,12345.6000\r\n"
      "縮尺,1.000200000\r\n"
      "回転角,12.582441389,12°34′56.789″\r\n"
      "点数,2\r\n"
      "RMSE,0.009076\r\n"
      "最大残差,0.012340,\"境界\"\"杭\"\",1\"\r\n"
      "許容値,0.100\r\n"
      "入力に同じ点名の点がない基準点,\"ZZ9\"\r\n");
  EXPECT_EQ(ResidualCsv(f), want);
  EXPECT_EQ(ControlFitText(f), "ヘルマート変換 (基準点 2 点): RMSE 0.0091 m、最大残差 0.0123 m (境界\"杭\",1)");

  // An affine fit's six parameters; a negative rotation in 度分秒.
  f.fit.kind = FitKind::kAffine;
  f.fit.a1 = 1.5;
  f.fit.a2 = -0.25;
  f.fit.b1 = 0.125;
  f.fit.b2 = 0.75;
  f.unmatched.clear();
  const std::string affine = ResidualCsv(f);
  EXPECT_NE(affine.find(Sjis("変換,アフィン変換\r\n"
                             "式,\"X = a1*x + a2*y + a0, Y = b1*x + b2*y + b0 (x, y は入力の座標)\"\r\n"
                             "a0,-35012.3457\r\na1,1.500000000000\r\na2,-0.250000000000\r\n"
                             "b0,12345.6000\r\nb1,0.125000000000\r\nb2,0.750000000000\r\n点数,2\r\n")),
            std::string::npos)
      << affine;
  EXPECT_EQ(affine.find(Sjis("入力に同じ点名")), std::string::npos);
}

}  // namespace
}  // namespace sima2mif
