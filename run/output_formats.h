// The output formats a conversion can write, as the command line (-f) and
// the window (出力形式) name them, and the writer of each.
#ifndef SIMA2MIF_RUN_OUTPUT_FORMATS_H_
#define SIMA2MIF_RUN_OUTPUT_FORMATS_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/table_set.h"

namespace sima2mif {

enum class OutputFormat { kMif, kTab, kGpkg, kShp, kDxf, kSima };

struct OutputFormatInfo {
  OutputFormat format;
  const char* key;    // on the command line and in the settings file: "mif"
  const char* label;  // for the user: "MIF/MID", "MapInfo TAB" ...
};

// Every format, in the order the help and the window list them.
const std::vector<OutputFormatInfo>& OutputFormatList();
const OutputFormatInfo& InfoOf(OutputFormat format);

// The formats of a comma-separated list of keys ("mif,tab"), each once, in
// the list's order; nothing, with *bad set to the first key that is none,
// for a list that names an unknown one or none at all.
std::optional<std::vector<OutputFormat>> ParseFormatList(std::string_view list, std::string* bad);

// The keys of `formats` joined by commas.
std::string FormatListText(const std::vector<OutputFormat>& formats);

// False when this build cannot write `format` (GDAL's formats in a build
// without GDAL).
bool FormatAvailable(OutputFormat format);

// What the user is told of a format this build cannot write.
std::string UnavailableFormatText(OutputFormat format);

// The writer of a format other than MIF (the tables themselves are written
// by WriteMifTables); null for kMif and for a format this build lacks.
std::unique_ptr<FormatWriter> NewFormatWriter(OutputFormat format);

}  // namespace sima2mif

#endif  // SIMA2MIF_RUN_OUTPUT_FORMATS_H_
