// The display resolution of a window, for a program that declares itself
// per-monitor DPI aware (its manifest): the form is laid out in pixels of
// the window's own screen. The calls of Windows 10 (1607 on) are looked up
// at run time, so that the program still starts on older systems, where
// the screen's resolution stands in.
#ifndef SIMA2MIF_UI_WIN32_DPI_H_
#define SIMA2MIF_UI_WIN32_DPI_H_

#include <windows.h>

namespace sima2mif::win32 {

// Dots per inch of `window`'s screen: GetDpiForWindow, else the screen's
// (GetDeviceCaps LOGPIXELSY); 96 is 100 %.
int WindowDpi(HWND window);

// The outer size of a window with `style` and `ex_style` (no menu) whose
// client area is `width` x `height` at `dpi`: AdjustWindowRectExForDpi,
// else AdjustWindowRectEx.
SIZE OuterSize(int width, int height, DWORD style, DWORD ex_style, int dpi);

// Sizes `window` so that its client area is `width` x `height`, by the
// frame it has now (which the screen's resolution decides: after a move
// to another screen, the frame of that one), keeping its place.
void SetClientSize(HWND window, int width, int height);

// The system metric `index` (SM_CXVSCROLL...) at `dpi`:
// GetSystemMetricsForDpi, else GetSystemMetrics.
int MetricForDpi(int index, int dpi);

}  // namespace sima2mif::win32

#endif  // SIMA2MIF_UI_WIN32_DPI_H_
