// The program's main window on Windows (user32, comctl32 6, comdlg32): a
// thin view around the window's logic (ui/window_logic.h), which decides
// what every control does. The controls, their places and tab order are
// the form's (ui/form_layout.h), as in the Qt window: client area 441 x 484
// (the right margin as wide as the left) and the font ＭＳ Ｐゴシック 12 px at
// 96 dpi.
//
// The program is per-monitor DPI aware (its manifest): every place and
// size and the font's height are the form's at 96 dpi times the window's
// dpi / 96, so that text stays sharp at 125 %, 150 %, 200 % where the
// system would otherwise stretch a 96-dpi picture. WM_DPICHANGED (the
// window moved to a screen of another scale) lays the form out again at
// the place the system suggests.
//
// What each view operation is in Win32:
//   fields, cCoord's text       GetWindowTextW / SetWindowTextW
//   cCoord's list               CB_RESETCONTENT, CB_ADDSTRING, CB_SETDROPPEDWIDTH;
//                               CB_SETCURSEL and CB_SETEDITSEL(0, 0) to select
//   the user's pick / edit      CBN_SELCHANGE / CBN_EDITCHANGE (none while the
//                               program changes cCoord itself)
//   check and radio boxes       BM_GETCHECK / BM_SETCHECK
//   file dialogs                GetOpenFileNameW / GetSaveFileNameW (boxes.h)
//   message, question           TaskDialogIndirect with the buttons given
//   error                       MessageBoxW with MB_ICONERROR
//   running, progress           EnableWindow, ShowWindow, PBM_SETPOS, PBS_MARQUEE
//   pending events              PeekMessageW through IsDialogMessageW
//   opening with the system     ShellExecuteW "open"
//   closing                     WM_CLOSE posted; CloseQuery decides on WM_CLOSE
//   drops                       DragAcceptFiles, WM_DROPFILES, DragQueryPoint
//                               and ChildWindowFromPointEx for the target
//   keys                        IsDialogMessageW (Tab, Shift+Tab, Space);
//                               Enter on a focused button presses it; the
//                               repeats of a held Enter are dropped from
//                               the thread's queue (WH_GETMESSAGE)
#ifndef SIMA2MIF_UI_WIN32_WIN32_WINDOW_H_
#define SIMA2MIF_UI_WIN32_WIN32_WINDOW_H_

#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/stores.h"
#include "ui/form_layout.h"
#include "ui/window_logic.h"
#include "ui/window_view.h"

namespace sima2mif::win32 {

class Win32MainWindow : public WindowView {
 public:
  // `stores` must outlive the window. Nothing is created until Create.
  Win32MainWindow(SurveyStores& stores, Env* env, WindowFiles files, ConversionRunner runner);
  ~Win32MainWindow() override;
  Win32MainWindow(const Win32MainWindow&) = delete;
  Win32MainWindow& operator=(const Win32MainWindow&) = delete;

  // Creates the window and its controls (hidden) and runs FormCreate,
  // which may show an error box before the window shows. False when the
  // window could not be created.
  bool Create(HINSTANCE instance);
  // Shows the window (`show`: a ShowWindow command) and runs its message
  // loop until the window is destroyed; returns the exit code.
  int Run(int show);

  WindowLogic& Logic() { return logic_; }

  // WindowView.
  std::string FieldText(Field field) const override;
  void SetFieldText(Field field, const std::string& text) override;
  void SetCoordEntries(const std::vector<std::string>& entries) override;
  std::string CoordText() const override;
  void SelectCoordEntry(int index) override;
  bool OptionChecked(Option option) const override;
  void SetOptionChecked(Option option, bool checked) override;
  std::optional<std::string> AskFileName(FileDialogKind kind, const std::string& title,
                                         const std::string& initial,
                                         const std::vector<FileFilter>& filters) override;
  int ShowMessage(const std::string& text, const std::string& detail,
                  const std::vector<std::string>& extra) override;
  void ShowError(const std::string& text) override;
  int Ask(const std::string& text, const std::vector<std::string>& buttons) override;
  void SetRunning(bool running) override;
  void SetProgress(int permille) override;
  void ProcessPendingEvents() override;
  bool OpenWithSystem(const std::string& path) override;
  void CloseWindow() override;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);

  // Building the window, step by step: the form's rows (FormControls())
  // in order, at the window's dpi.
  static HFONT MakeFont(int dpi);
  void AddControl(const FormRow& row);
  void NameControls();
  // A length of the form at 96 dpi in the window's pixels.
  int Scaled(int pixels) const;
  // Left, top, width, height of `row`'s control at the window's dpi.
  RECT BoxAt(const FormRow& row) const;
  // The combo box's height when closed.
  static void SetClosedHeight(HWND combo, int height);
  // cCoord's drop-down as wide as its longest entry needs.
  void UpdateDroppedWidth();
  // WM_DPICHANGED: the window in `suggested`, the form laid out at `dpi`.
  void DpiChanged(int dpi, const RECT& suggested);

  // A control's notification (WM_COMMAND).
  void Command(int id, int code);
  void Dropped(HDROP drop);
  // Runs a handler; what it throws is shown in an error box.
  template <typename F>
  void Guarded(F&& handler);
  // Keys for the whole window: Enter on a focused button presses it; Tab,
  // Shift+Tab and Space as in a dialog (IsDialogMessageW). True when the
  // message was handled.
  bool PreTranslate(MSG& msg);
  // The owner of a modal box: the window once it shows.
  HWND BoxOwner() const;
  HWND FieldEdit(Field field) const;
  HWND OptionBox(Option option) const;

  WindowLogic logic_;
  HWND hwnd_ = nullptr;
  int dpi_ = 96;             // the window's dots per inch
  HFONT font_ = nullptr;     // the form's font at dpi_
  HHOOK enter_hook_ = nullptr;  // drops the repeats of a held Enter (all boxes)
  std::array<HWND, kFormControlCount> controls_{};  // one per row of the form
  HWND eInName_ = nullptr, eOutName_ = nullptr;
  HWND eFudeName_ = nullptr, eFTenName_ = nullptr, eZTenName_ = nullptr;
  HWND Button1_ = nullptr, Button2_ = nullptr, Button3_ = nullptr, Button4_ = nullptr;
  HWND Button5_ = nullptr;
  HWND cCoord_ = nullptr;
  HWND eKijunFile_ = nullptr;
  HWND rbHelmert_ = nullptr, rbAffine_ = nullptr;
  HWND chkArea_ = nullptr, chkElev_ = nullptr;
  HWND pRead_ = nullptr;
  FormKind previous_kind_ = FormKind::kLabel;  // of the row AddControl made last
  HWND focus_ = nullptr;            // the control to refocus on activation
  int programmatic_ = 0;            // > 0 while the program changes cCoord
  bool convert_had_focus_ = false;  // Button3 had the focus when a run began
  std::vector<HWND> locked_;        // the controls disabled while a run goes on
  bool marquee_ = false;            // pRead shows a busy bar
};

}  // namespace sima2mif::win32

#endif  // SIMA2MIF_UI_WIN32_WIN32_WINDOW_H_
