// Reading the Ministry of Justice's map XML (登記所備付地図データ, root
// element 地図 in the namespace http://www.moj.go.jp/MINJI/tizuxml) into
// the survey stores: parcels (筆) with their holes and attributes, boundary
// points (筆界点), control points (基準点) and map sheets (図郭).
#ifndef SIMA2MIF_MAPXML_MAP_XML_H_
#define SIMA2MIF_MAPXML_MAP_XML_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/finding.h"
#include "core/read_observer.h"
#include "core/stores.h"
#include "core/ui_port.h"

namespace sima2mif {

struct MapXmlOptions {
  // Keep the placeholder parcels whose 地番 begins 地区外 or 別図; without it
  // they are left out and counted.
  bool include_outside = false;
  // How the user keeps them, for the finding that counts those left out
  // (the command line: "--include-outside"); empty: not said.
  std::string include_outside_how;
  // The conversion places the map in a zone by a fit to control points:
  // a map of 任意座標系 is then told to get its place that way, not to be
  // written without a coordinate system.
  bool placed = false;
  // How much text a piece of the document begins with when its shapes and
  // parcels are parsed a piece at a time (mapxml/xml_pieces.h), so that a
  // large document costs little more than its text; 0 parses it whole.
  // The tables are the same either way.
  size_t piece_bytes = size_t{256} << 10;
};

// What a map XML document was, besides what went into the stores.
struct MapXmlInfo {
  int zone = 0;          // 1..19 for 公共座標N系; 0 for 任意座標系
  std::string map_name;  // 地図名, UTF-8
  int32_t parcels = 0;   // put into the stores
  int32_t outside = 0;   // left out as 地区外 / 別図
  int32_t boundary_points = 0;
  int32_t control_points = 0;
  int32_t sheets = 0;
  // The document was parsed a piece at a time (MapXmlOptions::piece_bytes).
  bool in_pieces = false;
  // PeekMapXml: a point of the map, the first position of its shapes
  // (store orientation, thousandths), when the head reaches one.
  bool has_point = false;
  int32_t point_x = 0, point_y = 0;
};

// The coordinate system's name as the files write it: "公共座標9系",
// "任意座標系".
std::string CrsText(int zone);

// What a file that begins with `head` is: XML or not, and if XML whether
// its root is the map XML's 地図. `head` should hold the file's first few
// kilobytes (the root's start tag).
enum class XmlKind { kNotXml, kMapXml, kOtherXml };
XmlKind SniffXml(std::string_view head);

// The coordinate system and the map's name from the first part of a map
// XML document (its header precedes the shapes), and the first position
// of its shapes when `head` reaches it; false when `head` does not reach
// 座標系 or the text is none the files use.
bool PeekMapXml(std::string_view head, MapXmlInfo* info);

// Reads the map XML document `text` (UTF-8) into `stores`. The parser
// works inside `text`, which it changes; `name` names the document in
// errors and findings ("町.zip/12103-0400-76.zip/12103-0400-76.xml").
//
// Throws ConvError "name:line: …" (the stores as they were before the
// call) for malformed XML (with the column), a DOCTYPE, a root other than
// 地図 ("地図XMLではありません"), an unknown 座標系, a dangling reference, a
// curve without two positions, curves that do not join, a ring that does
// not close, a coordinate that is not a number, or a parcel without its
// surface.
//
// Parcels keep the file's order; each gets its label point. Boundary
// points are the points the 筆界点 elements name (点番名 as the name),
// control points those the 基準点 elements name (名称); other points are
// not stored. Names and texts are converted to CP932; 地番 and 点番名 /
// 名称 are cut to the 20 bytes of their columns, other texts to 254.
// Tells `observer` (when given) the points, parcels and vertices with
// the lines of the elements that state them (a 筆 for a parcel, the
// GM_Point or the direct position for a vertex, a 筆界点 or 基準点 for a
// point), and its own findings: a value cut to its column, text replaced
// by 〓, a code that is not a number, the parcels left out, a map without
// a position on the earth, a sheet without its corners. Calls
// ui.ProcessEvents() as it goes.
MapXmlInfo ReadMapXml(std::string& text, const std::string& name, SurveyStores& stores,
                      UiPort& ui, const MapXmlOptions& options,
                      ReadObserver* observer = nullptr);

}  // namespace sima2mif

#endif  // SIMA2MIF_MAPXML_MAP_XML_H_
