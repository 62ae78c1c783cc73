// The program's main window on Windows (user32, comctl32 6, comdlg32): a
// thin view around the window's logic (ui/window_logic.h), which decides
// what every control does. The controls, their places and tab order are
// the Qt window's (ui/main_window.cc), in client coordinates:
//
//   eInName 16,32 329x20   eOutName 16,80 329x20   Button1 296,8 49x25
//   Button2 296,56 49x25   Button3 360,8 57x33     Button4 360,64 57x33
//   eFudeName 16,128 113x20  eFTenName 16,176 113x20  eZTenName 16,224 113x20
//   cCoord 16,272 409x20   chkArea 16,304 137x17   chkElev 168,304 137x17
//   pRead 16,295 409x5 (shown only while converting); Label1..Label6 sized
//   to their text. Client area 424 x 328, font ＭＳ Ｐゴシック 12 px.
//
// What each view operation is in Win32:
//   fields, cCoord's text       GetWindowTextW / SetWindowTextW
//   cCoord's list               CB_RESETCONTENT, CB_ADDSTRING, CB_SETDROPPEDWIDTH;
//                               CB_SETCURSEL and CB_SETEDITSEL(0, 0) to select
//   the user's pick / edit      CBN_SELCHANGE / CBN_EDITCHANGE (none while the
//                               program changes cCoord itself)
//   check boxes                 BM_GETCHECK / BM_SETCHECK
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
//                               Enter on a focused button presses it
#ifndef SIMA2MIF_UI_WIN32_WIN32_WINDOW_H_
#define SIMA2MIF_UI_WIN32_WIN32_WINDOW_H_

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "core/stores.h"
#include "ui/window_logic.h"
#include "ui/window_view.h"

namespace sima2mif::win32 {

class Win32MainWindow : public WindowView {
 public:
  // `stores` must outlive the window. Nothing is created until Create.
  Win32MainWindow(SurveyStores& stores, WindowFiles files, ConversionRunner runner);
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
                                         const std::string& initial) override;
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

  // Building the window, step by step.
  void MakeFont();
  void AddControls();
  HWND AddControl(const wchar_t* cls, const std::string& text, DWORD style, DWORD ex_style,
                  RECT box, int id);
  void AddLabel(const std::string& text, int x, int y);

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
  HFONT font_ = nullptr;
  HWND eInName_ = nullptr, eOutName_ = nullptr;
  HWND eFudeName_ = nullptr, eFTenName_ = nullptr, eZTenName_ = nullptr;
  HWND Button1_ = nullptr, Button2_ = nullptr, Button3_ = nullptr, Button4_ = nullptr;
  HWND cCoord_ = nullptr;
  HWND chkArea_ = nullptr, chkElev_ = nullptr;
  HWND pRead_ = nullptr;
  HWND focus_ = nullptr;            // the control to refocus on activation
  int programmatic_ = 0;            // > 0 while the program changes cCoord
  bool convert_had_focus_ = false;  // Button3 had the focus when a run began
  bool marquee_ = false;            // pRead shows a busy bar
};

}  // namespace sima2mif::win32

#endif  // SIMA2MIF_UI_WIN32_WIN32_WINDOW_H_
