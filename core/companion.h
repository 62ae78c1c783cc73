// Files that accompany the executable: the settings file, the
// coordinate-system list and the template files, all beside it.
#ifndef SIMA2MIF_CORE_COMPANION_H_
#define SIMA2MIF_CORE_COMPANION_H_

#include <string>

namespace sima2mif {

// `exe_path` with its extension replaced by `ext` (".ini", ".PRJ", ".Ft1"
// ...); a name without an extension gets `ext` appended:
// "/opt/sima2mif/sima2mif" -> "/opt/sima2mif/sima2mif.ini". Only a dot in
// the file name, not at its start, begins an extension. An empty `exe_path`
// gives an empty path, which no file opens. (The executable's own path is
// Env::ExecutablePath().)
std::string CompanionPath(const std::string& exe_path, const std::string& ext);

}  // namespace sima2mif

#endif  // SIMA2MIF_CORE_COMPANION_H_
