/*
 * Turns the stores and a run's findings into map output, either as a finished string or as entries
 * of the output set. Both routes start from MapSourceOf, whose result points at the stores and
 * findings instead of owning them. The page can go straight into an OutFile, while the SVG is
 * built in memory first.
 */
#include "run/map_files.h"

#include "map/html_map.h"
#include "map/svg_map.h"
#include "mif/out_file.h"

namespace sima2mif {

namespace {

// The HTML page written into its file as it is made.
class FilePage : public PageOutput {
 public:
  explicit FilePage(OutFile* file) : file_(*file) {}
  void Append(std::string_view bytes) override { file_.Put(bytes); }
  // Room and Wrote work as a pair: the page fills the reserved bytes itself, then reports the end
  // of what it wrote, which moves the file on.
  char* Room(size_t n) override { return file_.Reserve(n); }
  void Wrote(char* end) override { file_.Advance(end); }

 private:
  OutFile& file_;
};

}  // namespace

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

HtmlMapReport WriteHtmlMapFile(const MapSource& source, OutFile* file) {
  FilePage page(file);
  return WriteHtmlMap(source, &page);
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
  // The callback owns its MapSource, but that still points at stores and in.findings, so both must
  // live until the file is written.
  if (choice.html) {
    // Written as it is made: the page of a municipality is tens of
    // megabytes.
    files.push_back({fude_table + kHtmlMapExtension, std::string(),
                     [source = MapSourceOf(stores, in)](OutFile& file) {
                       WriteHtmlMapFile(source, &file);
                     }});
  }
  if (choice.svg) {
    files.push_back({fude_table + kSvgMapExtension, MapBytes(stores, in, MapFormat::kSvg), {}});
  }
  return files;
}

MapFormat MapFormatOf(std::string_view path) {
  return EndsWithIgnoringCase(path, kSvgMapExtension) ? MapFormat::kSvg : MapFormat::kHtml;
}

}  // namespace sima2mif
