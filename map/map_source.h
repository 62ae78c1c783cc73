// What a map of a conversion shows besides the stores: the findings of
// the check pass, the inputs, the coordinate system and the residuals of a
// fit to control points. The SVG map (svg_map.h) and the HTML map
// (html_map.h) take the same source.
#ifndef SIMA2MIF_MAP_MAP_SOURCE_H_
#define SIMA2MIF_MAP_MAP_SOURCE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/cp932.h"
#include "core/finding.h"
#include "core/stores.h"

namespace sima2mif {

class Checker;

// A control point of a fit to control points (基準点) and how far the fit
// left it from its given place.
struct MapResidual {
  std::string name;       // CP932
  int32_t x = 0, y = 0;   // where the fit put it: map orientation, thousandths
  double east = 0;        // the residual, given − placed, metres (Y)
  double north = 0;       // likewise (X)
};

// What the map shows besides the stores.
struct MapSource {
  const SurveyStores* stores = nullptr;
  const std::vector<Finding>* findings = nullptr;  // may be null: none
  std::vector<std::string> input_files;  // native paths as given; the title shows their names
  std::string zone_text;  // UTF-8 text of the coordinate system; empty: "座標系なし"
  // The control points of a fit, drawn as rings with their residuals as
  // arrows enlarged by a round factor (the legend gives it), each
  // labelled with its length in millimetres. Empty: none.
  std::vector<MapResidual> residuals;
  // The tables' projection parameters (as in the MIF headers, after
  // "CoordSys Earth Projection "); a Transverse Mercator zone gives the
  // HTML map latitude and longitude and its background. Empty: a local
  // plane.
  std::string coordsys_params;
  // Where each parcel was read (file and line), for the HTML map; null:
  // not known. Parcels the checker did not see have no source.
  const Checker* checker = nullptr;
};

// The last part of an input's native path, as the maps show it: UTF-8 as
// it stands, else CP932 shown as UTF-8.
inline std::string InputFileName(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  const std::string_view base = cut == std::string_view::npos ? path : path.substr(cut + 1);
  return IsValidUtf8(base) ? std::string(base) : Cp932ToUtf8Lossy(base);
}

}  // namespace sima2mif

#endif  // SIMA2MIF_MAP_MAP_SOURCE_H_
