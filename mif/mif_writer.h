// Writing the stores as MapInfo MIF/MID table pairs.
#ifndef SIMA2MIF_MIF_MIF_WRITER_H_
#define SIMA2MIF_MIF_MIF_WRITER_H_

#include <functional>
#include <string>

#include "core/stores.h"

namespace sima2mif {

// Writes the boundary-point, control-point and parcel pairs (in that
// order) into the directory part of `out_path`, as
// <dir><table>.MIF / <dir><table>.MID, replacing files of those names.
// Style clauses and column blocks come from the template files beside
// `exe_path` when they exist. `coordsys_params` (CP932) is asked once per
// header. Throws ConvError on any input or output failure.
void WriteMif(SurveyStores& stores, const std::string& out_path,
              const std::string& fude_table, const std::string& ften_table,
              const std::string& zten_table, const std::string& exe_path,
              const std::function<std::string()>& coordsys_params);

}  // namespace sima2mif

#endif  // SIMA2MIF_MIF_MIF_WRITER_H_
