// Small map XML documents for the tests, written one element a line in
// the shape of the registry's files (points referred to by id, a curve per
// edge, surfaces made of curves, parcels, boundary and control points,
// sheets), so that tests can name the line of any element.
#ifndef SIMA2MIF_TESTS_MAP_XML_FIXTURE_H_
#define SIMA2MIF_TESTS_MAP_XML_FIXTURE_H_

#include <string>
#include <utility>
#include <vector>

namespace sima2mif {

class MapXmlFixture {
 public:
  // Text of 座標系 ("公共座標9系", "任意座標系" ...).
  explicit MapXmlFixture(std::string crs = "公共座標9系") : crs_(std::move(crs)) {}

  // A curve's position: a point's id, or coordinates given directly
  // (X northing, Y easting, as the file writes them).
  struct Pos {
    std::string point;  // empty: direct
    std::string x, y;
  };
  static Pos Ref(std::string id) { return Pos{std::move(id), "", ""}; }
  static Pos Direct(std::string x, std::string y) { return Pos{"", std::move(x), std::move(y)}; }

  MapXmlFixture& Point(const std::string& id, const std::string& x, const std::string& y);
  MapXmlFixture& Curve(const std::string& id, const std::vector<Pos>& positions);
  // Outer ring and holes, each a list of curve ids in ring order.
  MapXmlFixture& Surface(const std::string& id, const std::vector<std::string>& outer,
                         const std::vector<std::vector<std::string>>& holes = {});
  // A parcel: its id, its child elements (name, text) in order, and its
  // surface (none when empty).
  MapXmlFixture& Fude(const std::string& id,
                      const std::vector<std::pair<std::string, std::string>>& fields,
                      const std::string& surface);
  MapXmlFixture& BoundaryPoint(const std::string& name, const std::string& point);
  MapXmlFixture& ControlPoint(const std::string& name, const std::string& point,
                              const std::string& kind, const std::string& mark);
  // A sheet through corners given as (X, Y) strings: lower left, lower
  // right, upper right, upper left; the parcels it refers to.
  MapXmlFixture& Sheet(const std::string& number, const std::string& scale,
                       const std::vector<std::pair<std::string, std::string>>& corners,
                       const std::vector<std::string>& parcels);
  // The document's 地図名 (default テスト図), and the 方位不明フラグ of the
  // sheets added after the call (default false; empty: none).
  MapXmlFixture& MapName(std::string name) {
    map_name_ = std::move(name);
    return *this;
  }
  MapXmlFixture& NoNorthFlag(std::string flag) {
    no_north_ = std::move(flag);
    return *this;
  }
  // A square parcel `id` with corners (x0, y0)-(x1, y1) in metres (X
  // northing, Y easting), made of four points and four curves named after
  // it, its 地番 `chiban`.
  MapXmlFixture& SquareParcel(const std::string& id, const std::string& chiban, double x0,
                              double y0, double x1, double y1);

  // The whole document. `zmn` and `tizu` are the prefixes to use (the
  // default namespace when empty).
  std::string Xml(const std::string& zmn = "zmn", const std::string& tizu = "") const;

 private:
  std::string crs_;
  std::string map_name_ = "テスト図";
  std::string no_north_ = "false";
  std::vector<std::string> spatial_, themes_, sheets_;  // element texts, one a line
};

}  // namespace sima2mif

#endif  // SIMA2MIF_TESTS_MAP_XML_FIXTURE_H_
