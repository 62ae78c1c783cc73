/*
 * Derives the window's file paths from the executable's path and `config_dir`.
 */
#include "ui/program_files.h"

#include <string>

#include "core/companion.h"

namespace sima2mif {

WindowFiles ProgramWindowFiles(Env* env, const std::string& config_dir) {
  const std::string exe = env->ExecutablePath();
  const std::string settings = SettingsPath(env, exe, config_dir);
  // The executable's own folder already exists; only the fallback path may need its parents made.
  if (settings != CompanionPath(exe, ".ini")) {
    int err = 0;
    CreateParentDirectories(env, settings, &err);
  }
  return WindowFiles{exe, settings, FindCompanion(env, exe, ".PRJ")};
}

}  // namespace sima2mif
