// Files that accompany the executable: the settings file, the
// coordinate-system list and the template files, all beside it.
#ifndef SIMA2MIF_CORE_COMPANION_H_
#define SIMA2MIF_CORE_COMPANION_H_

#include <string>

namespace sima2mif {

// The full path of the running executable (from /proc/self/exe).
std::string ExecutablePath();

// `exe_path` with its extension replaced by `ext` (".ini", ".PRJ", ".Ft1"
// ...); a name without an extension gets `ext` appended:
// "/opt/sima2mif/sima2mif" -> "/opt/sima2mif/sima2mif.ini".
std::string CompanionPath(const std::string& exe_path, const std::string& ext);

}  // namespace sima2mif

#endif  // SIMA2MIF_CORE_COMPANION_H_
