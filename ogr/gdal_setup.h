// PROJ's database found where the program ships it. GDAL needs that
// database (proj.db) to turn an EPSG code into a coordinate system and to
// name one: the Windows zip ships it beside sima2mif.exe, as the other
// companion files; the Debian package takes it from Debian's proj-data.
// The entry points call SetUpProjData before anything else runs.
#ifndef SIMA2MIF_OGR_GDAL_SETUP_H_
#define SIMA2MIF_OGR_GDAL_SETUP_H_

#include <string>

#include "platform/env.h"

namespace sima2mif {

// The folder whose proj.db PROJ reads for the program at `exe_path`: the
// executable's folder when a proj.db is there (a portable folder), else ""
// for PROJ's own place (on Debian, proj-data's /usr/share/proj). On
// Windows always the executable's folder: PROJ's own place there is the
// folder it was built into, on another machine.
std::string ProjDataDir(Env* env, const std::string& exe_path);

// Points PROJ (GDAL's contexts of it, on every thread) at
// ProjDataDir(env, exe_path) when that names a folder; else leaves PROJ's
// own place.
void SetUpProjData(Env* env, const std::string& exe_path);

}  // namespace sima2mif

#endif  // SIMA2MIF_OGR_GDAL_SETUP_H_
