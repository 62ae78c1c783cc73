// A map of what the stores hold, as one self-contained SVG document: the
// parcels, the boundary and control points, the findings of the check pass
// in red, with a title, a legend, a scale bar, a north arrow and coordinate
// ticks. North is up. The document is UTF-8 (its XML declaration says so)
// and needs no script, web font or network.
#ifndef SIMA2MIF_MAP_SVG_MAP_H_
#define SIMA2MIF_MAP_SVG_MAP_H_

#include <cstdint>
#include <string>
#include <vector>

#include "map/map_source.h"

namespace sima2mif {

// Where the map leaves things out so that large data stays quick to open.
// Parcels and findings are always drawn.
struct MapOptions {
  // More boundary and control points than this together: no point symbols
  // and no point names (the title says so).
  int32_t max_point_symbols = 30000;
  // More points than this: symbols, but no point names.
  int32_t max_point_names = 5000;
  // More parcels than this: no parcel names (the title says so).
  int32_t max_parcel_names = 20000;
  // More parcels than this: no tooltips on parcels (the title says so).
  int32_t max_parcel_tooltips = 50000;
  // The longer side of the map frame, in pixels at 100 % zoom.
  int32_t frame_px = 1000;
};

// What WriteSvgMap left out and how it drew the data.
struct MapReport {
  bool point_symbols = false;  // point symbols drawn
  bool point_names = false;    // point names considered (crowded ones still left out)
  bool parcel_names = false;   // parcel names considered (too small ones still left out)
  bool parcel_tooltips = false;
  // One SVG user unit is this many thousandths of the SIMA unit: the
  // largest power of ten that leaves at least 20,000 units across the data
  // (1 for data under 20 m across).
  int64_t unit = 1;
};

// Appends the SVG document to *out. Group ids mark the layers: "parcels"
// holds one path per parcel with vertices (in store order), "boundary-points"
// one circle per boundary point, "control-points" one path per control
// point (both in store order; empty when the symbols are left out),
// "findings" one element per finding with a place on the map, "residuals"
// (with residuals only) one group per control point of the fit.
MapReport WriteSvgMap(const MapSource& source, const MapOptions& options, std::string* out);

}  // namespace sima2mif

#endif  // SIMA2MIF_MAP_SVG_MAP_H_
