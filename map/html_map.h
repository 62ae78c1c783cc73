// A map of what the stores hold as one self-contained HTML page (UTF-8)
// to explore in a browser: zoom from a municipality to one parcel, find
// a parcel by its 地番, click it for what it is, go from a finding to its
// place. The page holds the map's script (OpenLayers and the map's own
// code, bundled at build time: map_bundle.h) and the data; it opens from
// the disk without a server and needs no network (the optional background
// tiles of a zone excepted).
//
// The data is one JSON object in <script type="application/json"
// id="sima2mif-data">. Coordinates are integers in millimetres (the
// stores' thousandths) in map orientation, x easting and y northing;
// sequences of numbers are unsigned LEB128 varints, base64-encoded, a
// signed value zigzag-encoded first; vertices and points are deltas from
// the one before, the first from "origin". Names are their CP932 bytes
// (trailing blanks cut) one a line, base64-encoded, which the browser
// decodes as Shift_JIS. web/src/data.js decodes it all.
#ifndef SIMA2MIF_MAP_HTML_MAP_H_
#define SIMA2MIF_MAP_HTML_MAP_H_

#include <cstdint>
#include <string>

#include "map/map_source.h"

namespace sima2mif {

// What WriteHtmlMap wrote.
struct HtmlMapReport {
  int64_t vertices = 0;     // parcel vertices, outer rings and holes
  int64_t points = 0;       // boundary and control points
  size_t data_bytes = 0;    // the JSON data
  size_t script_bytes = 0;  // the map's script
};

// Appends the page to *out.
HtmlMapReport WriteHtmlMap(const MapSource& source, std::string* out);

}  // namespace sima2mif

#endif  // SIMA2MIF_MAP_HTML_MAP_H_
