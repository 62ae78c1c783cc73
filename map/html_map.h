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
// sequences of numbers are varints of digits in a JSON string (each
// character five bits, the lowest first, marked while more follow; the
// characters in html_map.cc, DigitChar), a signed number zigzag-encoded
// first; vertices and points are deltas from the one before, the first
// from "origin". Names are coded
// as stems and running numbers (NameCoder in html_map.cc) that the
// browser turns into their CP932 bytes and decodes as Shift_JIS.
// web/src/data.js decodes it all.
#ifndef SIMA2MIF_MAP_HTML_MAP_H_
#define SIMA2MIF_MAP_HTML_MAP_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "map/map_source.h"

namespace sima2mif {

// What WriteHtmlMap wrote.
struct HtmlMapReport {
  int64_t points = 0;       // boundary and control points
  size_t data_bytes = 0;    // the JSON data
  size_t script_bytes = 0;  // the map's script
};

// Where WriteHtmlMap(source, PageOutput*) puts the page: in pieces, in
// order, none longer than a few dozen kilobytes but for the script and
// the data's smaller members, so that a large page never lies in memory
// whole.
class PageOutput {
 public:
  virtual ~PageOutput() = default;
  virtual void Append(std::string_view bytes) = 0;
  // Where the next `n` bytes may be written in place, then Wrote(end)
  // says how far; null when the output takes pieces by Append only.
  virtual char* Room(size_t n) {
    (void)n;
    return nullptr;
  }
  virtual void Wrote(char* end) { (void)end; }
};

// Appends the page to *out.
HtmlMapReport WriteHtmlMap(const MapSource& source, std::string* out);
// Gives the page to *out piece by piece.
HtmlMapReport WriteHtmlMap(const MapSource& source, PageOutput* out);

}  // namespace sima2mif

#endif  // SIMA2MIF_MAP_HTML_MAP_H_
