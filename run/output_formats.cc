/*
 * Ties each output format to its key, its label and its writer. A typed list becomes formats by
 * looking its keys up in one table; whether the build can write them is a separate question, so
 * parsing accepts a key such as gpkg even without GDAL.
 */
#include "run/output_formats.h"

#include "dxf/dxf_writer.h"
#include "sima/sima_writer.h"
#ifdef SIMA2MIF_WITH_GDAL
#include "gpkg/gpkg_writer.h"
#include "shp/shp_writer.h"
#include "tab/tab_writer.h"
#endif

namespace sima2mif {

const std::vector<OutputFormatInfo>& OutputFormatList() {
  // Built once and kept until the program ends, so the references and pointers to its entries that
  // InfoOf and ParseFormatList use stay valid.
  static const std::vector<OutputFormatInfo> list = {
      {OutputFormat::kMif, "mif", "MIF/MID"},
      {OutputFormat::kTab, "tab", "MapInfo TAB"},
      {OutputFormat::kGpkg, "gpkg", "GeoPackage"},
      {OutputFormat::kShp, "shp", "シェープファイル"},
      {OutputFormat::kDxf, "dxf", "DXF"},
      {OutputFormat::kSima, "sima", "SIMA"},
  };
  return list;
}

const OutputFormatInfo& InfoOf(OutputFormat format) {
  for (const OutputFormatInfo& i : OutputFormatList()) {
    if (i.format == format) return i;
  }
  // A value not in the list gets the first entry, MIF/MID, so there is an entry to return in
  // either case.
  return OutputFormatList().front();
}

std::optional<std::vector<OutputFormat>> ParseFormatList(std::string_view list, std::string* bad) {
  std::vector<OutputFormat> formats;
  while (true) {
    const size_t comma = list.find(',');
    std::string_view key = list.substr(0, comma);
    while (!key.empty() && key.front() == ' ') key.remove_prefix(1);
    while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
    std::string lower(key);
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const OutputFormatInfo* found = nullptr;
    for (const OutputFormatInfo& i : OutputFormatList()) {
      if (lower == i.key) found = &i;
    }
    // An empty key matches nothing, so "mif,,tab" and an empty list both fail here. *bad gets the
    // key trimmed but in the case it was typed.
    if (found == nullptr) {
      *bad = std::string(key);
      return std::nullopt;
    }
    // Repeats keep their first place: "tab,MIF,tab" gives tab, mif.
    bool have = false;
    for (OutputFormat f : formats) have = have || f == found->format;
    if (!have) formats.push_back(found->format);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return formats;
}

std::string FormatListText(const std::vector<OutputFormat>& formats) {
  std::string t;
  for (OutputFormat f : formats) {
    if (!t.empty()) t += ',';
    t += InfoOf(f).key;
  }
  return t;
}

bool FormatAvailable(OutputFormat format) {
#ifdef SIMA2MIF_WITH_GDAL
  (void)format;
  return true;
#else
  return format != OutputFormat::kTab && format != OutputFormat::kGpkg &&
         format != OutputFormat::kShp;
#endif
}

std::string UnavailableFormatText(OutputFormat format) {
  return std::string("この版の sima2mif は ") + InfoOf(format).label +
         " を書けません (GDAL なしで作られています)";
}

std::unique_ptr<FormatWriter> NewFormatWriter(OutputFormat format) {
  switch (format) {
    case OutputFormat::kMif: return nullptr;
    case OutputFormat::kDxf: return NewDxfWriter();
    case OutputFormat::kSima: return NewSimaWriter();
#ifdef SIMA2MIF_WITH_GDAL
    case OutputFormat::kTab: return NewTabWriter();
    case OutputFormat::kGpkg: return NewGpkgWriter();
    case OutputFormat::kShp: return NewShpWriter();
#else
    // Null also covers the GDAL formats here, so null alone does not tell kMif from a format that
    // cannot be written; FormatAvailable does.
    default: return nullptr;
#endif
  }
  return nullptr;
}

}  // namespace sima2mif
