// dpi_change_window DPI...: the program's window (as sima2mif.exe opens
// it, its list and settings files beside this program) told before it
// shows that it has moved to screens of each DPI in turn, as Windows tells
// it with WM_DPICHANGED (the suggested rectangle: the window's corner where
// it is, its frame as it is around the form's client area at that DPI).
// A test helper for the Windows build: Wine sends no WM_DPICHANGED.
#include <windows.h>

#include <cwchar>

#include "core/stores.h"
#include "ui/form_layout.h"
#include "ui/program_files.h"
#include "ui/win32/win32_window.h"

int wmain(int argc, wchar_t** argv) {
  using namespace sima2mif;
  SurveyStores stores;
  Env* env = Env::Default();
  win32::Win32MainWindow window(stores, env, ProgramWindowFiles(env), &ConvertOne);
  if (!window.Create(::GetModuleHandleW(nullptr))) return 1;
  HWND hwnd = ::FindWindowW(L"sima2mif.TsmainF", nullptr);
  if (hwnd == nullptr) return 1;
  for (int i = 1; i < argc; ++i) {
    const int dpi = static_cast<int>(std::wcstol(argv[i], nullptr, 10));
    if (dpi <= 0) return 2;
    RECT now = {}, client = {};
    ::GetWindowRect(hwnd, &now);
    ::GetClientRect(hwnd, &client);
    const int frame_w = (now.right - now.left) - client.right;
    const int frame_h = (now.bottom - now.top) - client.bottom;
    RECT suggested = {now.left, now.top,
                      now.left + FormClientWidth(dpi) + frame_w,
                      now.top + ScaleForDpi(kFormClientHeight, dpi) + frame_h};
    ::SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                   reinterpret_cast<LPARAM>(&suggested));
  }
  return window.Run(SW_SHOWNORMAL);
}
