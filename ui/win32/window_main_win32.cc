#include "ui/win32/window_main_win32.h"

#include <windows.h>
#include <objbase.h>

#include "core/stores.h"
#include "platform/env.h"
#include "platform/win32/utf16.h"
#include "ui/program_files.h"
#include "ui/win32/boxes.h"
#include "ui/win32/win32_window.h"

namespace sima2mif::win32 {

namespace {

// `path` made absolute against the current folder (GetFullPathNameW), so
// that the settings file keeps a path that means the same from anywhere.
std::string AbsolutePath(const std::string& path) {
  const std::wstring wide = Widen(path);
  const DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  const DWORD got = ::GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return path;
  full.resize(got);
  return Narrow(full);
}

// How the window is first shown: as whoever started the program asked
// (a shortcut set to start minimised, for instance).
int StartShowCommand() {
  STARTUPINFOW info = {};
  info.cb = sizeof info;
  ::GetStartupInfoW(&info);
  return (info.dwFlags & STARTF_USESHOWWINDOW) != 0 ? info.wShowWindow : SW_SHOWDEFAULT;
}

}  // namespace

void ShowStartError(const std::string& text) { ErrorBox(nullptr, text); }

int RunWin32Window(Env* env, const std::string& input_file) {
  // The file dialogs and ShellExecuteW want COM on this thread.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // Ctrl+C and the console's close remove unfinished output (when started
  // from a console).
  InstallInterruptCleanup();
  int status = 1;
  {
    // The stores live as long as the program.
    SurveyStores stores;
    Win32MainWindow smainF(stores, env, ProgramWindowFiles(env), &ConvertOne);
    if (!smainF.Create(::GetModuleHandleW(nullptr))) {
      ErrorBox(nullptr, "ウィンドウを作成できません。");
    } else {
      if (!input_file.empty()) smainF.Logic().SetInputFile(AbsolutePath(input_file));
      status = smainF.Run(StartShowCommand());
    }
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  return status;
}

}  // namespace sima2mif::win32
