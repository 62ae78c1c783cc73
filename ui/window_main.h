// Program start with the window: the application object, the stores, the
// main window smainF and the event loop.
#ifndef SIMA2MIF_UI_WINDOW_MAIN_H_
#define SIMA2MIF_UI_WINDOW_MAIN_H_

#include <string>

#include "platform/env.h"

namespace sima2mif {

// Runs the program's window until it is closed; returns the exit code.
// A non-empty `input_file` (a native path) starts the window with it in
// 入力ファイル instead of the saved one.
int RunWindow(Env* env, int argc, char** argv, const std::string& input_file = std::string());

}  // namespace sima2mif

#endif  // SIMA2MIF_UI_WINDOW_MAIN_H_
