/*
 * Builds a map XML document as text for the tests. Each adder turns its arguments into one
 * finished element and appends it to one of three lists: geometry, parcels and points, or sheets.
 * Xml() writes a fixed head and then the lists in that order, whatever order the calls came in,
 * and puts the real prefixes in place of the placeholders. Values are neither escaped nor checked,
 * so an idref may name an id that was not added. NoNorthFlag() affects later Sheet() calls, while
 * the map name is read when Xml() runs.
 */
#include "tests/map_xml_fixture.h"

#include <cstdio>

namespace sima2mif {

namespace {

// "{z}" and "{t}" stand for the two prefixes until Xml() writes them.
std::string XY(const std::string& x, const std::string& y) {
  return "<{z}X>" + x + "</{z}X><{z}Y>" + y + "</{z}Y>";
}

// Every `from` in `s` replaced by `to`, in one pass (large documents too).
std::string Replace(const std::string& s, const std::string& from, const std::string& to) {
  std::string out;
  out.reserve(s.size());
  size_t begin = 0;
  // The search goes on in `s` behind the last match, so text put in by `to` is not searched again.
  // With "zmn:" for "{z}", "<{z}X>" matches at 1, `begin` becomes 4, and the result is "<zmn:X>".
  // `from` must not be empty, or `begin` would stop advancing.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, begin)) {
    out.append(s, begin, at - begin);
    out += to;
    begin = at + from.size();
  }
  out.append(s, begin, std::string::npos);
  return out;
}

// Three decimals, so -1000 becomes "-1000.000". A test that needs another spelling passes its own
// strings to Point().
std::string Metres(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

}  // namespace

MapXmlFixture& MapXmlFixture::Point(const std::string& id, const std::string& x,
                                    const std::string& y) {
  spatial_.push_back("<{z}GM_Point id=\"" + id + "\"><{z}GM_Point.position><{z}DirectPosition>" +
                     XY(x, y) + "</{z}DirectPosition></{z}GM_Point.position></{z}GM_Point>");
  return *this;
}

MapXmlFixture& MapXmlFixture::Curve(const std::string& id, const std::vector<Pos>& positions) {
  // The primitive's idref is the curve's own id, not that of another element.
  std::string s = "<{z}GM_Curve id=\"" + id +
                  "\"><{z}GM_OrientablePrimitive.orientation>+</{z}GM_OrientablePrimitive.orientation>"
                  "<{z}GM_OrientablePrimitive.primitive idref=\"" + id +
                  "\"/><{z}GM_Curve.segment><{z}GM_LineString><{z}GM_LineString.controlPoint>";
  for (const Pos& p : positions) {
    s += "<{z}GM_PointArray.column>";
    // A point id wins over coordinates: x and y are ignored when it is set.
    if (p.point.empty()) {
      s += "<{z}GM_Position.direct>" + XY(p.x, p.y) + "</{z}GM_Position.direct>";
    } else {
      s += "<{z}GM_Position.indirect><{z}GM_PointRef.point idref=\"" + p.point +
           "\"/></{z}GM_Position.indirect>";
    }
    s += "</{z}GM_PointArray.column>";
  }
  s += "</{z}GM_LineString.controlPoint></{z}GM_LineString></{z}GM_Curve.segment></{z}GM_Curve>";
  spatial_.push_back(s);
  return *this;
}

MapXmlFixture& MapXmlFixture::Surface(const std::string& id, const std::vector<std::string>& outer,
                                      const std::vector<std::vector<std::string>>& holes) {
  // `side` completes the tag names. The curves keep the order given, and nothing tests that they
  // meet or close the ring.
  const auto ring = [](const char* side, const std::vector<std::string>& curves) {
    std::string s = std::string("<{z}GM_SurfaceBoundary.") + side + "><{z}GM_Ring>";
    for (const std::string& c : curves) s += "<{z}GM_CompositeCurve.generator idref=\"" + c + "\"/>";
    return s + "</{z}GM_Ring></{z}GM_SurfaceBoundary." + side + ">";
  };
  std::string s = "<{z}GM_Surface id=\"" + id +
                  "\"><{z}GM_Surface.patch><{z}GM_Polygon><{z}GM_Polygon.boundary><{z}GM_SurfaceBoundary>" +
                  ring("exterior", outer);
  for (const auto& hole : holes) s += ring("interior", hole);
  s += "</{z}GM_SurfaceBoundary></{z}GM_Polygon.boundary></{z}GM_Polygon></{z}GM_Surface.patch></{z}GM_Surface>";
  spatial_.push_back(s);
  return *this;
}

MapXmlFixture& MapXmlFixture::Fude(const std::string& id,
                                   const std::vector<std::pair<std::string, std::string>>& fields,
                                   const std::string& surface) {
  std::string s = "<{t}筆 id=\"" + id + "\">";
  // The field's name becomes the tag itself, so a name given twice yields two elements.
  for (const auto& [name, text] : fields) s += "<{t}" + name + ">" + text + "</{t}" + name + ">";
  // With no surface the whole element is left out, rather than written with an empty idref.
  if (!surface.empty()) s += "<{t}形状 idref=\"" + surface + "\"/>";
  themes_.push_back(s + "</{t}筆>");
  return *this;
}

MapXmlFixture& MapXmlFixture::BoundaryPoint(const std::string& name, const std::string& point) {
  themes_.push_back("<{t}筆界点><{t}点番名>" + name + "</{t}点番名><{t}形状 idref=\"" + point +
                    "\"/></{t}筆界点>");
  return *this;
}

MapXmlFixture& MapXmlFixture::ControlPoint(const std::string& name, const std::string& point,
                                           const std::string& kind, const std::string& mark) {
  themes_.push_back("<{t}基準点><{t}名称>" + name + "</{t}名称><{t}形状 idref=\"" + point +
                    "\"/><{t}基準点種別>" + kind + "</{t}基準点種別><{t}埋標区分>" + mark +
                    "</{t}埋標区分></{t}基準点>");
  return *this;
}

MapXmlFixture& MapXmlFixture::Sheet(const std::string& number, const std::string& scale,
                                    const std::vector<std::pair<std::string, std::string>>& corners,
                                    const std::vector<std::string>& parcels) {
  static const char* const kCorners[4] = {"左下座標", "右下座標", "右上座標", "左上座標"};
  std::string s = "<{t}図郭><{t}地図番号>" + number + "</{t}地図番号><{t}縮尺分母>" + scale +
                  "</{t}縮尺分母>";
  if (!no_north_.empty()) s += "<{t}方位不明フラグ>" + no_north_ + "</{t}方位不明フラグ>";
  // Corners past the fourth are ignored, and with fewer than four the remaining elements are
  // missing.
  for (size_t k = 0; k < corners.size() && k < 4; ++k) {
    s += std::string("<{t}") + kCorners[k] + ">" + XY(corners[k].first, corners[k].second) + "</{t}" +
         kCorners[k] + ">";
  }
  // Every sheet gets this same date; the table test expects it back as 198503.
  s += "<{t}地図種類>地図</{t}地図種類><{t}地図分類>地図に準ずる図面</{t}地図分類>"
       "<{t}地図材質>ポリエステル・フィルム</{t}地図材質>"
       "<{t}地図作成年月日><{t}年>1985</{t}年><{t}月>3</{t}月><{t}日>1</{t}日></{t}地図作成年月日>";
  for (const std::string& p : parcels) s += "<{t}筆参照 idref=\"" + p + "\"/>";
  sheets_.push_back(s + "</{t}図郭>");
  return *this;
}

MapXmlFixture& MapXmlFixture::SquareParcel(const std::string& id, const std::string& chiban,
                                           double x0, double y0, double x1, double y1) {
  // Goes round from (x0, y0), changing Y first. For (-1000, 2000)-(-980, 2020), P1 is (-1000.000,
  // 2020.000) and P2 is (-980.000, 2020.000). Tests refer to these ids, so the order matters to
  // them.
  const std::string corners[4][2] = {{Metres(x0), Metres(y0)},
                                     {Metres(x0), Metres(y1)},
                                     {Metres(x1), Metres(y1)},
                                     {Metres(x1), Metres(y0)}};
  std::vector<std::string> curves;
  for (int k = 0; k < 4; ++k) Point(id + "-P" + std::to_string(k), corners[k][0], corners[k][1]);
  for (int k = 0; k < 4; ++k) {
    curves.push_back(id + "-C" + std::to_string(k));
    // Curve k runs from point k to the next one, and the modulo brings curve 3 back to P0. Squares
    // that touch still have separate points and curves, as the ids start with the parcel's.
    Curve(curves.back(), {Ref(id + "-P" + std::to_string(k)), Ref(id + "-P" + std::to_string((k + 1) % 4))});
  }
  Surface(id + "-S", curves);
  return Fude(id, {{"大字名", "中島"}, {"地番", chiban}}, id + "-S");
}

std::string MapXmlFixture::Xml(const std::string& zmn, const std::string& tizu) const {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<{t}地図 xmlns" + (tizu.empty() ? std::string() : ":" + tizu) +
       "=\"http://www.moj.go.jp/MINJI/tizuxml\" xmlns:" + zmn +
       "=\"http://www.moj.go.jp/MINJI/tizuzumen\">\n";
  s += "<{t}version>1.0</{t}version>\n<{t}地図名>" + map_name_ + "</{t}地図名>\n";
  s += "<{t}市区町村コード>12103</{t}市区町村コード>\n<{t}市区町村名>千葉市花見川区</{t}市区町村名>\n";
  s += "<{t}座標系>" + crs_ + "</{t}座標系>\n<{t}測地系判別>測量</{t}測地系判別>\n";
  s += "<{t}空間属性>\n";
  for (const std::string& e : spatial_) s += e + "\n";
  s += "</{t}空間属性>\n<{t}主題属性>\n";
  for (const std::string& e : themes_) s += e + "\n";
  s += "</{t}主題属性>\n";
  for (const std::string& e : sheets_) s += e + "\n";
  s += "</{t}地図>\n";
  // Done last and over the whole text, so a placeholder inside a name or a field would be replaced
  // as well.
  s = Replace(s, "{z}", zmn + ":");
  return Replace(s, "{t}", tizu.empty() ? std::string() : tizu + ":");
}

}  // namespace sima2mif
