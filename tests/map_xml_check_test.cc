// The check pass over map XML as the reader reports it: what a map says
// with its own shapes (a point named twice, a parcel in another's hole) is
// no fault, and the like made of separate shapes still is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/checker.h"
#include "core/cp932.h"
#include "mapxml/map_xml.h"
#include "tests/map_xml_fixture.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

using F = MapXmlFixture;

// The findings of the check pass over `xml` read as t.xml, each as
// "line/line2 「subject」message", without the information ones.
std::vector<std::string> CheckMapXml(std::string xml) {
  SurveyStores stores;
  Checker checker(stores, "");
  checker.BeginFile("t.xml");
  NullUi ui;
  ReadMapXml(xml, "t.xml", stores, ui, MapXmlOptions{}, &checker);
  std::vector<std::string> out;
  for (const Finding& f : checker.SortedFindings()) {
    if (f.kind == FindingKind::kInfo) continue;
    out.push_back(std::to_string(f.line) + "/" + std::to_string(f.line2) + " 「" +
                  Cp932ToUtf8Lossy(f.subject) + "」" + f.message);
  }
  return out;
}

// A square ring through points `id`0 .. `id`3 at (x0, y0)-(x1, y1) (X
// northing, Y easting), made as one curve `id`.
F& SquareRing(F& f, const std::string& id, int x0, int y0, int x1, int y1) {
  const auto s = [](int v) { return std::to_string(v); };
  f.Point(id + "0", s(x0), s(y0)).Point(id + "1", s(x0), s(y1)).Point(id + "2", s(x1), s(y1));
  f.Point(id + "3", s(x1), s(y0));
  return f.Curve(id, {F::Ref(id + "0"), F::Ref(id + "1"), F::Ref(id + "2"), F::Ref(id + "3"),
                      F::Ref(id + "0")});
}

TEST(MapXmlCheckTest, PointsNamedTwiceAndParcelsInHoles) {
  F points;  // T.1, 1001 and 1002 on lines 14 to 16
  points.Point("G", "5", "5").Point("G2", "5", "5");
  points.ControlPoint("T.1", "G", "多角点", "金属標").BoundaryPoint("1001", "G");
  points.BoundaryPoint("1002", "G2");
  // A parcel with a hole (its 筆 on line 33), one filling the hole on the
  // hole's own points, and one across the outer ring's corner (line 35).
  F parcels;
  SquareRing(parcels, "O", 0, 0, 30, 30);
  SquareRing(parcels, "H", 10, 10, 20, 20);
  parcels.Surface("OS", {"O"}, {{"H"}}).Fude("O", {{"地番", "1"}}, "OS");
  parcels.Surface("IS", {"H"}).Fude("I", {{"地番", "2"}}, "IS");
  parcels.SquareParcel("X", "3", 25, 25, 35, 35);
  // 地番 repeat across 大字 (and 丁目, 小字): 5 in 大字 001 twice, once in
  // 002, once in 001 丁目 001 (the 筆 on lines 36 to 39).
  F names;
  const struct {
    const char* oaza;
    const char* chome;
  } codes[] = {{"001", "000"}, {"002", "000"}, {"001", "001"}, {"001", "000"}};
  for (int k = 0; k < 4; ++k) {
    const std::string id = "N" + std::to_string(k);
    SquareRing(names, id, 0, 100 * k, 10, 100 * k + 10).Surface(id + "S", {id});
    names.Fude(id, {{"大字コード", codes[k].oaza}, {"丁目コード", codes[k].chome}, {"地番", "5"}}, id + "S");
  }
  // A parcel of 6,400 holes one above the other: 20 million pairs of
  // holes whose boxes share their width, none overlapping, looked at up to
  // the bound (the 筆 on line 32,018).
  F stacked;
  std::vector<std::vector<std::string>> hole_rings;
  for (int k = 0; k < 6400; ++k) {
    const std::string id = "K" + std::to_string(k) + "-";
    SquareRing(stacked, id, 2 * k + 1, 1, 2 * k + 2, 2);
    hole_rings.push_back({id});
  }
  SquareRing(stacked, "KO", 0, 0, 12801, 3).Surface("KS", {"KO"}, hole_rings).Fude("K", {{"地番", "1"}}, "KS");
  // A parcel of 2,000 holes, strips of 0.5 m slanting side by side, none
  // overlapping: a million of the pairs whose boxes share area tested, the
  // bound, after 1,499,500 pairs looked at (the 筆 on line 10,018).
  F strips;
  std::vector<std::vector<std::string>> strip_rings;
  for (int k = 0; k < 2000; ++k) {
    const std::string id = "S" + std::to_string(k) + "-";
    const auto s = [](double v) { return std::to_string(v); };
    strips.Point(id + "0", s(k), "0").Point(id + "1", s(k + 0.5), "0");
    strips.Point(id + "2", s(k + 1000.5), "1000").Point(id + "3", s(k + 1000), "1000");
    strips.Curve(id, {F::Ref(id + "0"), F::Ref(id + "1"), F::Ref(id + "2"), F::Ref(id + "3"), F::Ref(id + "0")});
    strip_rings.push_back({id});
  }
  SquareRing(strips, "SO", -1, -1, 3001, 1001).Surface("SS", {"SO"}, strip_rings).Fude("S", {{"地番", "1"}}, "SS");
  const struct {
    const char* name;
    const F& map;
    std::vector<std::string> findings;
  } cases[] = {
      // A control point and a boundary point on one GM_Point are one
      // point; a second GM_Point at the same place is another.
      {"one point named twice, and another at its place", points,
       {"16/14 「1002」「T.1」(行 14) と同じ座標です"}},
      {"a parcel in a hole, and one across the corner", parcels,
       {"35/33 「3」区画「1」(行 33) と重なっています"}},
      {"a 地番 of two 大字, and twice in one", names, {"39/36 「5」同じ地番の区画が 行 36 にもあります"}},
      {"thousands of holes", stacked,
       {"32018/0 「1」区画の穴が多すぎるため、穴の組を 20000000 組見たところで穴の重なりの点検を打ち切りました: "
        "重なる穴の組は少なくとも 0 組あります"}},
      {"thousands of holes in each other's boxes", strips,
       {"10018/0 「1」区画の穴が多すぎるため、穴の組を 1499500 組見たところで穴の重なりの点検を打ち切りました: "
        "重なる穴の組は少なくとも 0 組あります"}},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckMapXml(c.map.Xml()), c.findings) << c.name;
}

}  // namespace
}  // namespace sima2mif
