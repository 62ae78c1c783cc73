// The coordinate-system list file beside the executable: one entry a line,
// a display text, a comma and the projection parameters that a MIF CoordSys
// clause takes after the word Projection.
#ifndef SIMA2MIF_CORE_COORDSYS_LIST_H_
#define SIMA2MIF_CORE_COORDSYS_LIST_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace sima2mif {

// The entries of the list file at `path`, read through `env`, in file order, each line unchanged
// (CP932 bytes; an empty line is an empty entry). Returns false with *err
// set when the file cannot be opened; throws ConvError when a read fails.
bool ReadCoordSysList(Env* env, const std::string& path, std::vector<std::string>* entries,
                      int* err);

// The projection parameters of an entry: everything after its first comma,
// nothing trimmed; the whole entry when it has no comma.
std::string_view CoordSysParamsOf(std::string_view entry);

}  // namespace sima2mif

#endif  // SIMA2MIF_CORE_COORDSYS_LIST_H_
