// The maps a conversion writes beside its tables: the HTML page to explore
// (the parcel table's name + ".html", by default) and the SVG picture for
// printing (+ ".svg"), made from the stores and what the run found.
#ifndef SIMA2MIF_RUN_MAP_FILES_H_
#define SIMA2MIF_RUN_MAP_FILES_H_

#include <string>
#include <string_view>
#include <vector>

#include "core/stores.h"
#include "map/html_map.h"
#include "map/map_source.h"
#include "run/conversion.h"

namespace sima2mif {

class OutFile;

enum class MapFormat { kHtml, kSvg };

// Which maps join the output set.
struct MapChoice {
  bool html = true;
  bool svg = false;
};

constexpr const char* kHtmlMapExtension = ".html";
constexpr const char* kSvgMapExtension = ".svg";

// What a map of `in` shows (the stores must outlive it).
MapSource MapSourceOf(const SurveyStores& stores, const ExtraFileInputs& in);

// Writes the HTML page of `source` into `file` as it is made.
HtmlMapReport WriteHtmlMapFile(const MapSource& source, OutFile* file);

// The map of `in` in `format`.
std::string MapBytes(const SurveyStores& stores, const ExtraFileInputs& in, MapFormat format);

// The maps of `choice`, named after `fude_table`.
std::vector<ExtraFile> MapFiles(const SurveyStores& stores, const ExtraFileInputs& in,
                                const std::string& fude_table, MapChoice choice);

// The format a map file's name asks for: ".svg" (any case) the SVG, else
// the HTML page.
MapFormat MapFormatOf(std::string_view path);

}  // namespace sima2mif

#endif  // SIMA2MIF_RUN_MAP_FILES_H_
