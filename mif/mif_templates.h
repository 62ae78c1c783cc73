// The template files that can replace the writer's built-in style clauses
// and column blocks: sima2mif.Ft1/.Ft2 (boundary points), .Zt1/.Zt2
// (control points), .Fu1/.Fu2 (parcels), beside the executable or in its
// share folder (FindCompanion).
#ifndef SIMA2MIF_MIF_MIF_TEMPLATES_H_
#define SIMA2MIF_MIF_MIF_TEMPLATES_H_

#include <optional>
#include <string>

#include "platform/env.h"

namespace sima2mif {

// The texts (CP932 bytes, as read) of the template files; an absent file
// (one that cannot be opened) is nullopt and the writer uses its own text.
struct MifTemplates {
  std::optional<std::string> ften_columns;  // .Ft1: the column block
  std::optional<std::string> ften_symbol;   // .Ft2: first line, the Symbol clause
  std::optional<std::string> zten_columns;  // .Zt1
  std::optional<std::string> zten_symbol;   // .Zt2
  std::optional<std::string> fude_columns;  // .Fu1
  std::optional<std::string> fude_styles;   // .Fu2: the Pen and the Brush lines
  // Where the three column blocks were read (for messages); empty for a
  // block that is not there.
  std::string ften_columns_path, zten_columns_path, fude_columns_path;
};

// Reads the template files of `exe_path` (FindCompanion(exe_path, ".Ft1")
// ...). Throws ConvError naming the file and the system's reason
// when a file that opened cannot be read.
MifTemplates LoadMifTemplates(Env* env, const std::string& exe_path);

}  // namespace sima2mif

#endif  // SIMA2MIF_MIF_MIF_TEMPLATES_H_
