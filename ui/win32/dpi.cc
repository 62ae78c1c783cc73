/*
 * Converts between client and outer window sizes and reads resolution and metrics. Each newer
 * user32 call is looked up once, at the first use of the function needing it, and its pointer kept
 * in a static; null selects the older call for the rest of the run.
 */
#include "ui/win32/dpi.h"

namespace sima2mif::win32 {

namespace {

// user32's export `name` as a function of type F, or null where this
// system has none. (Through void (*)(), which converts to any function
// type without a warning.)
template <typename F>
F User32Function(const char* name) {
  // The module handle is borrowed, not counted, so it needs no FreeLibrary.
  HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  FARPROC proc = user32 != nullptr ? ::GetProcAddress(user32, name) : nullptr;
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);

}  // namespace

int WindowDpi(HWND window) {
  static const auto get_dpi = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
  // A null window, or a 0 from the call (an invalid handle), falls through to the screen's
  // resolution.
  if (get_dpi != nullptr && window != nullptr) {
    const UINT dpi = get_dpi(window);
    if (dpi > 0) return static_cast<int>(dpi);
  }
  HDC screen = ::GetDC(nullptr);
  const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

SIZE OuterSize(int width, int height, DWORD style, DWORD ex_style, int dpi) {
  static const auto adjust =
      User32Function<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
  // The frame grows this rectangle outwards, so left and top turn negative: 441 x 484 might become
  // {-8, -31, 449, 492}, giving 457 x 523.
  RECT outer = {0, 0, width, height};
  if (adjust != nullptr) {
    adjust(&outer, style, FALSE, ex_style, static_cast<UINT>(dpi));
  } else {
    ::AdjustWindowRectEx(&outer, style, FALSE, ex_style);
  }
  return {outer.right - outer.left, outer.bottom - outer.top};
}

void SetClientSize(HWND window, int width, int height) {
  RECT outer = {};
  RECT client = {};
  if (!::GetWindowRect(window, &outer) || !::GetClientRect(window, &client)) return;
  // Outer minus client is the frame: 457 - 441 = 16, so a client width of 500 needs 516.
  const int frame_w = (outer.right - outer.left) - (client.right - client.left);
  const int frame_h = (outer.bottom - outer.top) - (client.bottom - client.top);
  if (client.right - client.left == width && client.bottom - client.top == height) return;
  ::SetWindowPos(window, nullptr, 0, 0, width + frame_w, height + frame_h,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int MetricForDpi(int index, int dpi) {
  static const auto metric = User32Function<GetSystemMetricsForDpiFn>("GetSystemMetricsForDpi");
  // The fallback ignores `dpi`.
  return metric != nullptr ? metric(index, static_cast<UINT>(dpi)) : ::GetSystemMetrics(index);
}

}  // namespace sima2mif::win32
