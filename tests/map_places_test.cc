// Maps in the wrong place: a generated municipality of nine adjacent maps,
// one of them moved far away, into its neighbour, near its zone's origin,
// out of its zone's reach, or given the numbers of the neighbouring zone;
// each found on that map, and a clean municipality silent. Then the
// findings in the check report and on the map of a conversion, a batch
// that splits a map declared in the neighbouring zone into a set of its
// own, and a map placed by control points whose residuals are large.
#include "check/map_places.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "check/checker.h"
#include "core/cp932.h"
#include "core/plane_zones.h"
#include "geometry/tm.h"
#include "mapxml/map_xml.h"
#include "tests/gdal_util.h"
#include "tests/map_xml_fixture.h"
#include "tests/test_util.h"
#include "tests/zip_maker.h"

namespace sima2mif {
namespace {

using F = MapXmlFixture;

// The municipality: maps of 2 × 2 parcels of 100 m, 3 × 3 of them side by
// side, near Tokyo in zone IX (X northing, Y easting, metres).
constexpr double kNorth = -35000, kEast = -10000, kMap = 200;

// Plane coordinates of (lat, lon) in `zone`: the inverse projection solved
// by Newton's method, which is all the program has.
void Forward(int zone, double lat, double lon, double* east, double* north) {
  const TmParams tm = PlaneZoneTm(zone);
  double e = 0, n = 0;
  for (int k = 0; k < 30; ++k) {
    double la, lo, la_e, lo_e, la_n, lo_n;
    InverseTm(tm, e, n, &la, &lo);
    InverseTm(tm, e + 1, n, &la_e, &lo_e);
    InverseTm(tm, e, n + 1, &la_n, &lo_n);
    const double a = la_e - la, b = la_n - la, c = lo_e - lo, d = lo_n - lo;
    const double det = a * d - b * c;
    const double dla = lat - la, dlo = lon - lo;
    e += (d * dla - b * dlo) / det;
    n += (a * dlo - c * dla) / det;
  }
  *east = e;
  *north = n;
}

// One map: its parcels from (north, east), each corner moved by `at`.
struct MapSpec {
  std::string name;   // its file and 地図名
  std::string crs = "公共座標9系";
  double north = 0, east = 0;
  // A placeholder parcel 地区外1 around the map, 50 m wide, reaching into
  // its neighbours (the area the map does not show).
  bool outside = false;
};

std::string MapDocumentXml(const MapSpec& m) {
  F f(m.crs);
  f.MapName(m.name);
  int k = 0;
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 2; ++c) {
      const std::string id = "F" + std::to_string(++k);
      const double x0 = m.north + 100 * r, y0 = m.east + 100 * c;
      f.SquareParcel(id, m.name + "-" + std::to_string(k), x0, y0, x0 + 100, y0 + 100);
    }
  }
  if (m.outside) {
    const auto ring = [&f](const std::string& id, double x0, double y0, double x1, double y1) {
      const auto s = [](double v) { return std::to_string(v); };
      f.Point(id + "0", s(x0), s(y0)).Point(id + "1", s(x0), s(y1)).Point(id + "2", s(x1), s(y1));
      f.Point(id + "3", s(x1), s(y0));
      f.Curve(id, {F::Ref(id + "0"), F::Ref(id + "1"), F::Ref(id + "2"), F::Ref(id + "3"), F::Ref(id + "0")});
    };
    ring("XO", m.north - 50, m.east - 50, m.north + 250, m.east + 250);
    ring("XI", m.north, m.east, m.north + 200, m.east + 200);
    f.Surface("XS", {"XO"}, {{"XI"}}).Fude("X", {{"地番", "地区外1"}}, "XS");
  }
  return f.Xml();
}

std::vector<MapSpec> Municipality() {
  std::vector<MapSpec> maps;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      MapSpec m;
      m.name = "図" + std::to_string(3 * r + c + 1);
      m.north = kNorth + kMap * r;
      m.east = kEast + kMap * c;
      maps.push_back(m);
    }
  }
  return maps;
}

// The findings of the check pass over the maps, read one document after
// another as a conversion reads them.
std::vector<Finding> CheckSet(const std::vector<MapSpec>& maps) {
  SurveyStores stores;
  Checker checker(stores, *PlaneZoneParams(9, ZoneDatum::kJgd2011));
  NullUi ui;
  MapXmlOptions options;
  options.include_outside = true;  // kept where a map has them
  for (const MapSpec& m : maps) {
    const std::string path = "町.zip/" + m.name + ".xml";
    checker.BeginFile(path);
    std::string xml = MapDocumentXml(m);
    const MapXmlInfo info = ReadMapXml(xml, path, stores, ui, options, &checker);
    checker.AddMap(path, info.zone, false, info.map_name);
  }
  return checker.SortedFindings();
}

// The wrong-place findings (their messages name a map) of the file `name`.
std::vector<std::string> PlaceFindings(const std::vector<Finding>& findings, const std::string& name) {
  std::vector<std::string> out;
  for (const Finding& f : findings) {
    if (f.message.rfind("地図「", 0) != 0 && f.message.find("任意座標系の地図「") == std::string::npos) continue;
    if (f.file == "町.zip/" + name + ".xml") out.push_back(f.message);
  }
  return out;
}

size_t CountPlaceFindings(const std::vector<Finding>& findings) {
  size_t n = 0;
  for (const Finding& f : findings) n += f.message.rfind("地図「", 0) == 0 ? 1 : 0;
  return n;
}

TEST(MapPlacesTest, EachWrongPlaceIsFoundOnItsMapAndACleanMunicipalityIsSilent) {
  double lat, lon;
  InverseTm(PlaneZoneTm(9), kEast + kMap * 2, kNorth + kMap * 2, &lat, &lon);  // map 9's corner
  double east10 = 0, north10 = 0;
  Forward(10, lat, lon, &east10, &north10);

  const struct {
    const char* name;
    bool outside;  // every map with its placeholder parcel
    int moved;     // the map (0-based) moved; -1: none
    double north, east;
    std::vector<std::string> says;  // in the moved map's finding
    size_t findings;                // wrong-place findings in all
  } cases[] = {
      {"clean", false, -1, 0, 0, {}, 0},
      // Placeholders kept (地区外・別図 ticked) lie on the neighbours: no
      // map is out of place for them.
      {"clean, with its placeholder parcels", true, -1, 0, 0, {}, 0},
      {"20 km away", false, 8, kNorth + 400, kEast + 400 + 20000,
       {"地図「図9」は同じ市区町村のほかの地図 (8 枚) の範囲から 19.", " km 離れています"}, 1},
      {"the numbers of the neighbouring zone", false, 8, north10, east10,
       {"地図「図9」の座標は第IX系の原点から ", "km 離れていて、第IX系の届く範囲を超えます",
        "座標を第X系のものとすると、同じ市区町村のほかの地図 (8 枚) の範囲に入ります",
        "座標系 (公共座標9系) の誤りかもしれません"},
       1},
      {"near the origin", false, 8, 0, 50,
       {"地図「図9」は平面直角座標系 第IX系の原点の近く (原点から 50 m) にあり、ほかの地図 (8 枚) は原点から 3"},
       1},
      {"out of its zone's reach", false, 8, 450000, 0, {"第IX系の原点から 450.1 km 離れていて、第IX系の届く範囲を超えます"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MapSpec> maps = Municipality();
    for (MapSpec& m : maps) m.outside = c.outside;
    if (c.moved >= 0) {
      maps[static_cast<size_t>(c.moved)].north = c.north;
      maps[static_cast<size_t>(c.moved)].east = c.east;
    }
    const std::vector<Finding> findings = CheckSet(maps);
    EXPECT_EQ(CountPlaceFindings(findings), c.findings);
    if (c.moved < 0) {
      for (const Finding& f : findings) EXPECT_NE(f.kind, FindingKind::kWarning) << f.message;
      continue;
    }
    const std::vector<std::string> said = PlaceFindings(findings, maps[static_cast<size_t>(c.moved)].name);
    ASSERT_EQ(said.size(), 1u);
    for (const std::string& s : c.says) EXPECT_NE(said[0].find(s), std::string::npos) << said[0];
  }
}

// Map 1 shifted 400 m onto its neighbours, lying across maps 7 and 8 (read
// after it): a summary for each pair of maps on the later one, beside a
// finding for each pair of parcels.
TEST(MapPlacesTest, AMapShiftedOntoItsNeighboursIsSummedUpOnEachLaterOne) {
  std::vector<MapSpec> maps = Municipality();
  maps[0].north = kNorth + 400 + 30;
  maps[0].east = kEast + 20;
  const std::vector<Finding> findings = CheckSet(maps);
  const struct {
    const char* map;
    const char* summary;
    bool deep;
  } sides[] = {{"図7", "地図「図7」の筆 4 筆が地図「図1」の筆と重なっています", true},
               {"図8", "地図「図8」の筆 2 筆が地図「図1」の筆と重なっています", false}};
  for (const auto& side : sides) {
    const std::vector<std::string> said = PlaceFindings(findings, side.map);
    ASSERT_FALSE(said.empty()) << side.map;
    size_t summaries = 0, parcels = 0;
    for (const std::string& s : said) {
      if (s.find("の筆と重なっています") != std::string::npos) {
        ++summaries;
        EXPECT_NE(s.find(side.summary), std::string::npos) << s;
        EXPECT_EQ(s.find("うち 4 筆 (面積 計 40,000.00 ㎡) は相手の筆の内側まで入っています") != std::string::npos,
                  side.deep)
            << s;
        EXPECT_EQ(s.find("地図がずれて置かれているかもしれません") != std::string::npos, side.deep) << s;
      } else {
        ++parcels;
        EXPECT_NE(s.find("地図「図1」の区画「図1-"), std::string::npos) << s;
      }
    }
    EXPECT_EQ(summaries, 1u) << side.map;
    EXPECT_GE(parcels, 2u) << side.map;
  }
  EXPECT_TRUE(PlaceFindings(findings, "図1").empty());  // named once, on the later map
}

// Maps piled on one another (a hostile archive of thousands of copies):
// the pairs of maps kept to look at, the tests and the findings are
// bounded, and two notes say what was left out.
TEST(MapPlacesTest, MapsPiledOnOneAnotherCostABoundedCheck) {
  std::vector<MapSpec> maps;
  for (int k = 0; k < 2100; ++k) {  // 2,203,950 pairs of maps
    MapSpec m;
    m.name = "図" + std::to_string(k);
    m.north = kNorth;
    m.east = kEast;
    maps.push_back(m);
  }
  size_t parcel_pairs = 0, map_pairs = 0;
  std::vector<std::string> notes;
  for (const Finding& f : CheckSet(maps)) {
    if (f.message.find("の区画「") != std::string::npos) ++parcel_pairs;
    if (f.message.find("の筆と重なっています") != std::string::npos) ++map_pairs;
    if (f.kind == FindingKind::kInfo && f.message.rfind("地図どうしの重なり", 0) == 0) notes.push_back(f.message);
  }
  EXPECT_EQ(parcel_pairs, 10000u);
  EXPECT_EQ(map_pairs, 1000u);
  // Four tests a pair of maps: 50,000 pairs of the 2,000,000 kept.
  std::sort(notes.begin(), notes.end());
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "地図どうしの重なりが多いため、範囲の重なる地図 2000000 組以上のうち 50000 組だけ筆の重なりを調べました",
                       "地図どうしの重なりの指摘が多いため、重なる筆の組 190000 組と地図の組 49000 組は一つずつは書いていません"}));
}

TEST(MapPlacesTest, TheToleranceOfEachAccuracyClass) {
  std::string cp932;
  ASSERT_TRUE(Utf8ToCp932("甲二", &cp932));
  EXPECT_EQ(AccuracyTolerance(cp932), 0.07);
  ASSERT_TRUE(Utf8ToCp932("乙三", &cp932));
  EXPECT_EQ(AccuracyTolerance(cp932), 1.00);
  EXPECT_EQ(AccuracyTolerance(""), std::nullopt);
  ASSERT_TRUE(Utf8ToCp932("甲", &cp932));
  EXPECT_EQ(AccuracyTolerance(cp932), std::nullopt);
}

class MapPlacesRunTest : public ::testing::Test {
 protected:
  int Run(const std::string& args) {
    const Command c = RunCommand(ShellQuote(SIMA2MIF_EXE) + " " + args + " 2>&1");
    output = c.out;
    return c.status;
  }
  std::string Report(const std::string& folder) {
    std::string utf8;
    EXPECT_TRUE(Cp932ToUtf8(ReadFileBytes(dir.File(folder + "/点検結果.csv")), &utf8));
    return utf8;
  }
  TempDir dir;
  std::string output;
};

// The finding in the report, on stderr, and on the map: the map's extent
// outlined.
TEST_F(MapPlacesRunTest, AConversionReportsAndDrawsAMapFarAway) {
  std::vector<MapSpec> maps = Municipality();
  maps[4].east += 20000;
  std::vector<ZipEntry> members;
  for (const MapSpec& m : maps) members.push_back({m.name + ".xml", MapDocumentXml(m)});
  WriteFileBytes(dir.File("町.zip"), MakeZip(members));
  ASSERT_EQ(Run("--svg -o " + ShellQuote(dir.File("out")) + " " + ShellQuote(dir.File("町.zip"))), 0) << output;
  const std::string report = Report("out");
  EXPECT_NE(report.find("\"警告\",\"" + dir.File("町.zip") + "/図5.xml\",,,\"図5\",\"地図「図5」は同じ市区町村のほかの地図 (8 枚) の範囲から "),
            std::string::npos)
      << report;
  EXPECT_NE(output.find("図5.xml: 警告: 「図5」地図「図5」は"), std::string::npos) << output;
  const std::string svg = ReadFileBytes(dir.File("out/調査後.svg"));
  const size_t dashed = svg.find("<path stroke-dasharray=");
  ASSERT_NE(dashed, std::string::npos);
  EXPECT_NE(svg.find("地図「図5」は同じ市区町村のほかの地図", dashed), std::string::npos);
  EXPECT_NE(ReadFileBytes(dir.File("out/調査後.html")).find("\"place\":\"box\""), std::string::npos);
}

// A batch puts a map declared in the neighbouring zone into a folder of
// its own; the others' places still show where it belongs.
TEST_F(MapPlacesRunTest, ABatchComparesASetWithTheOtherSystemsOfItsInput) {
  std::vector<MapSpec> maps = Municipality();
  maps[8].crs = "公共座標10系";  // the numbers stay zone IX's
  std::vector<ZipEntry> members;
  for (const MapSpec& m : maps) members.push_back({m.name + ".xml", MapDocumentXml(m)});
  WriteFileBytes(dir.File("町.zip"), MakeZip(members));
  ASSERT_EQ(Run("--each -o " + ShellQuote(dir.File("out")) + " " + ShellQuote(dir.File("町.zip"))), 0) << output;
  EXPECT_NE(Report("out/町/公共座標10系").find(
                "地図「図9」は同じ市区町村のほかの地図 (8 枚) の範囲から"),
            std::string::npos)
      << Report("out/町/公共座標10系");
  EXPECT_NE(Report("out/町/公共座標10系").find("座標を第IX系のものとすると、ほかの地図の範囲に入ります"),
            std::string::npos);
  EXPECT_EQ(Report("out/町/公共座標9系").find("地図「"), std::string::npos) << Report("out/町/公共座標9系");
  EXPECT_NE(output.find("公共座標10系/ (点検: 警告 1 件、"), std::string::npos) << output;
}

// A map of 任意座標系 placed by control points: the fit's RMSE against
// what the map's 精度区分 allows.
TEST_F(MapPlacesRunTest, AMapPlacedWithLargeResidualsForItsAccuracyClass) {
  for (const char* accuracy : {"甲一", "乙三"}) {
    SCOPED_TRACE(accuracy);
    F f("任意座標系");
    f.MapName("任意図");
    f.SquareParcel("A", "1", 0, 0, 100, 100).SquareParcel("B", "2", 0, 100, 100, 200);
    std::string xml = f.Xml();
    // The parcels' 精度区分.
    for (size_t at = xml.find("<地番>"); at != std::string::npos; at = xml.find("<地番>", at + 40)) {
      xml.insert(at, std::string("<精度区分>") + accuracy + "</精度区分>");
    }
    // Three named corners, and control points a few centimetres off a
    // similarity.
    const std::string points = "<筆界点><点番名>K1</点番名><形状 idref=\"A-P0\"/></筆界点>\n"
                               "<筆界点><点番名>K2</点番名><形状 idref=\"B-P2\"/></筆界点>\n"
                               "<筆界点><点番名>K3</点番名><形状 idref=\"A-P3\"/></筆界点>\n";
    xml.insert(xml.find("</主題属性>"), points);
    WriteFileBytes(dir.File("local.xml"), xml);
    WriteFileBytes(dir.File("k.csv"), "K1,-35000.000,-10000.000\nK2,-34900.050,-9800.000\nK3,-34900.000,-10000.050\n");
    ASSERT_EQ(Run("-q --zone 9 --control " + ShellQuote(dir.File("k.csv")) + " -o " + ShellQuote(dir.File("out")) +
                  " " + ShellQuote(dir.File("local.xml"))),
              0)
        << output;
    const bool large = std::string(accuracy) == "甲一";
    EXPECT_EQ(Report("out").find("任意座標系の地図「任意図」を基準点に合わせた RMSE ") != std::string::npos, large)
        << Report("out");
    if (large) {
      EXPECT_NE(Report("out").find("精度区分「甲一」の許容 (平均二乗誤差 0.020 m) を超えます"), std::string::npos)
          << Report("out");
    }
  }
}

}  // namespace
}  // namespace sima2mif
