#include "run/map_files.h"

#include "map/html_map.h"
#include "map/svg_map.h"

namespace sima2mif {

MapSource MapSourceOf(const SurveyStores& stores, const ExtraFileInputs& in) {
  MapSource source;
  source.stores = &stores;
  source.findings = &in.findings;
  source.input_files = in.in_paths;
  source.zone_text = in.zone_text;
  source.coordsys_params = in.coordsys_params;
  source.checker = in.checker;
  if (in.control_fit != nullptr) source.residuals = MapResiduals(*in.control_fit);
  return source;
}

std::string MapBytes(const SurveyStores& stores, const ExtraFileInputs& in, MapFormat format) {
  const MapSource source = MapSourceOf(stores, in);
  std::string bytes;
  if (format == MapFormat::kSvg) {
    WriteSvgMap(source, MapOptions(), &bytes);
  } else {
    WriteHtmlMap(source, &bytes);
  }
  return bytes;
}

std::vector<ExtraFile> MapFiles(const SurveyStores& stores, const ExtraFileInputs& in,
                                const std::string& fude_table, MapChoice choice) {
  std::vector<ExtraFile> files;
  if (choice.html) {
    files.push_back({fude_table + kHtmlMapExtension, MapBytes(stores, in, MapFormat::kHtml)});
  }
  if (choice.svg) {
    files.push_back({fude_table + kSvgMapExtension, MapBytes(stores, in, MapFormat::kSvg)});
  }
  return files;
}

MapFormat MapFormatOf(std::string_view path) {
  if (path.size() >= 4) {
    std::string_view ext = path.substr(path.size() - 4);
    bool svg = ext[0] == '.';
    const char* want = "svg";
    for (size_t i = 0; i < 3; ++i) {
      char c = ext[i + 1];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      svg = svg && c == want[i];
    }
    if (svg) return MapFormat::kSvg;
  }
  return MapFormat::kHtml;
}

}  // namespace sima2mif
