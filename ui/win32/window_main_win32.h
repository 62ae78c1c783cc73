// Program start of sima2mif.exe, the window on Windows: the stores, the
// main window with its logic, and the message loop.
#ifndef SIMA2MIF_UI_WIN32_WINDOW_MAIN_WIN32_H_
#define SIMA2MIF_UI_WIN32_WINDOW_MAIN_WIN32_H_

#include <string>

#include "platform/env.h"

namespace sima2mif::win32 {

// Runs the program's window until it is closed; returns the exit code. A
// non-empty `input_file` (a file dropped on the program's icon, or given
// after --window) starts the window with it, made absolute, in 入力ファイル.
int RunWin32Window(Env* env, const std::string& input_file);

// An error box before (or instead of) the window.
void ShowStartError(const std::string& text);

}  // namespace sima2mif::win32

#endif  // SIMA2MIF_UI_WIN32_WINDOW_MAIN_WIN32_H_
