/*
 * Looks for proj.db beside the executable and points PROJ at that folder; an empty folder name
 * means no override.
 */
#include "ogr/gdal_setup.h"

#include <ogr_srs_api.h>

namespace sima2mif {

std::string ProjDataDir(Env* env, const std::string& exe_path) {
  const std::string dir = DirectoryPart(exe_path);
#ifdef _WIN32
  (void)env;
  return dir;
#else
  FileInfo info;
  // DirectoryPart keeps the trailing separator, so the file name is appended directly.
  if (dir.empty() || env->Stat(dir + "proj.db", true, &info) != 0) return "";
  return dir;
#endif
}

void SetUpProjData(Env* env, const std::string& exe_path) {
  const std::string dir = ProjDataDir(env, exe_path);
  if (dir.empty()) return;
  const char* const paths[] = {dir.c_str(), nullptr};
  OSRSetPROJSearchPaths(paths);
}

}  // namespace sima2mif
