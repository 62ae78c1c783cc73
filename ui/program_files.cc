/*
 * Derives the window's file locations from the executable's path.
 */
#include "ui/program_files.h"

#include <string>

#include "core/companion.h"

namespace sima2mif {

WindowFiles ProgramWindowFiles(const std::string& config_dir, Env* env) {
  const std::string exe = env->ExecutablePath();
  const std::string settings = SettingsPath(exe, config_dir);
  // Equal paths mean the settings sit beside the executable, whose folder already exists.
  if (settings != CompanionPath(exe, ".ini")) {
    int err = 0;
    CreateParentDirectories(settings, &err);
  }
  return WindowFiles{exe, settings, FindCompanion(exe, ".PRJ", env)};
}

}  // namespace sima2mif
