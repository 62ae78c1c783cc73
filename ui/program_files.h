// The files that the running program's window uses, found by one rule for
// every window view (Qt on Linux, Win32 on Windows).
#ifndef SIMA2MIF_UI_PROGRAM_FILES_H_
#define SIMA2MIF_UI_PROGRAM_FILES_H_

#include <string>

#include "platform/env.h"
#include "ui/window_logic.h"

namespace sima2mif {

// The window's files for the executable that `env` runs, looked up through
// `env`: its own path (for
// the template files), the settings file (SettingsPath: beside the
// executable when it can be written there, else in `config_dir`, the
// user's own settings folder, whose folders are made here; when they
// cannot be, writing the settings fails later with a message naming the
// file) and the coordinate-system list (FindCompanion).
WindowFiles ProgramWindowFiles(Env* env, const std::string& config_dir = UserConfigDir());

}  // namespace sima2mif

#endif  // SIMA2MIF_UI_PROGRAM_FILES_H_
