#include "ui/win32/win32_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/env.h"
#include "platform/win32/utf16.h"
#include "ui/win32/boxes.h"

namespace sima2mif::win32 {

namespace {

constexpr const wchar_t* kClassName = L"sima2mif.TsmainF";

// Client area and place on the screen, at 96 dots per inch.
constexpr int kClientWidth = 424;
constexpr int kClientHeight = 328;
constexpr int kLeft = 196;
constexpr int kTop = 109;

// Control ids; none is IDOK or IDCANCEL, which the dialog keys send.
enum : int {
  kIdInName = 101,
  kIdOutName,
  kIdButton1,
  kIdButton2,
  kIdButton3,
  kIdButton4,
  kIdFudeName,
  kIdFTenName,
  kIdZTenName,
  kIdCoord,
  kIdArea,
  kIdElev,
  kIdProgress,
  kIdLabel,
};

// Posted after the user picks a cCoord entry: the combo box selects the
// whole text once its notification has returned, which scrolls it to the
// end; this puts the caret back at the start.
constexpr UINT kMsgCoordHome = WM_APP + 1;

// Held while the program changes cCoord itself: its notifications then
// reach no handler.
class Programmatic {
 public:
  explicit Programmatic(int& depth) : depth_(depth) { ++depth_; }
  ~Programmatic() { --depth_; }
  Programmatic(const Programmatic&) = delete;
  Programmatic& operator=(const Programmatic&) = delete;

 private:
  int& depth_;
};

std::string TextOf(HWND control) {
  const int n = ::GetWindowTextLengthW(control);
  if (n <= 0) return std::string();
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  const int got = ::GetWindowTextW(control, text.data(), n + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return Narrow(text);
}

// The width of `text` in `font`, in pixels.
int TextWidth(HWND window, HFONT font, const std::wstring& text) {
  HDC dc = ::GetDC(window);
  HGDIOBJ old = ::SelectObject(dc, font);
  SIZE size = {0, 0};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(window, dc);
  return size.cx;
}

}  // namespace

Win32MainWindow::Win32MainWindow(SurveyStores& stores, WindowFiles files, ConversionRunner runner)
    : logic_(stores, std::move(files), std::move(runner), *this) {}

Win32MainWindow::~Win32MainWindow() {
  if (hwnd_ != nullptr) ::DestroyWindow(hwnd_);
  if (font_ != nullptr) ::DeleteObject(font_);
}

// --- Building the window ---------------------------------------------------

bool Win32MainWindow::Create(HINSTANCE instance) {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&icc);

  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Win32MainWindow::WindowProc;
  wc.hInstance = instance;
  wc.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (wc.hIcon == nullptr) wc.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  ::RegisterClassExW(&wc);

  // The outer size that gives the client area (440 x 367 with a classic
  // frame); a normal resizable window whose controls stay in place.
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  const DWORD ex_style = WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES;
  RECT outer = {0, 0, kClientWidth, kClientHeight};
  ::AdjustWindowRectEx(&outer, style, FALSE, ex_style);
  hwnd_ = ::CreateWindowExW(ex_style, kClassName, Widen("SIMAからMIFへ変換").c_str(), style, kLeft,
                            kTop, outer.right - outer.left, outer.bottom - outer.top, nullptr,
                            nullptr, instance, this);
  if (hwnd_ == nullptr) return false;
  MakeFont();
  AddControls();
  ::DragAcceptFiles(hwnd_, TRUE);
  focus_ = eInName_;
  logic_.FormCreate();
  return true;
}

void Win32MainWindow::MakeFont() {
  // The form's font: 12 pixels of character height (a negative height
  // asks for the em size, not the cell), Shift_JIS.
  font_ = ::CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        VARIABLE_PITCH | FF_SWISS, Widen("ＭＳ Ｐゴシック").c_str());
  ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
}

HWND Win32MainWindow::AddControl(const wchar_t* cls, const std::string& text, DWORD style,
                                 DWORD ex_style, RECT box, int id) {
  HWND control = ::CreateWindowExW(
      ex_style, cls, Widen(text).c_str(), WS_CHILD | WS_VISIBLE | style, box.left, box.top,
      box.right, box.bottom, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
      reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE)), nullptr);
  ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  return control;
}

void Win32MainWindow::AddLabel(const std::string& text, int x, int y) {
  const std::wstring wide = Widen(text);
  const int width = TextWidth(hwnd_, font_, wide);
  AddControl(L"STATIC", text, SS_LEFT | SS_NOPREFIX, 0, {x, y, width, 12}, kIdLabel);
}

void Win32MainWindow::AddControls() {
  // Created in tab order (Tab follows the creation order): eInName,
  // eOutName, Button1..Button4, the three table names, cCoord, chkArea,
  // chkElev. Each label comes just before its box (labels take no focus),
  // so that screen readers name the box after it. Boxes are given as left,
  // top, width, height.
  const DWORD edit = WS_TABSTOP | ES_AUTOHSCROLL;
  const DWORD button = WS_TABSTOP | BS_PUSHBUTTON;
  const DWORD check = WS_TABSTOP | BS_AUTOCHECKBOX;
  AddLabel("入力ファイル", 16, 16);
  eInName_ = AddControl(L"EDIT", "", edit, WS_EX_CLIENTEDGE, {16, 32, 329, 20}, kIdInName);
  AddLabel("出力ファイル", 16, 64);
  eOutName_ = AddControl(L"EDIT", "", edit, WS_EX_CLIENTEDGE, {16, 80, 329, 20}, kIdOutName);
  // Captions: two characters around an ideographic space (U+3000).
  Button1_ = AddControl(L"BUTTON", "参　照", button, 0, {296, 8, 49, 25}, kIdButton1);
  Button2_ = AddControl(L"BUTTON", "参　照", button, 0, {296, 56, 49, 25}, kIdButton2);
  Button3_ = AddControl(L"BUTTON", "変　換", button, 0, {360, 8, 57, 33}, kIdButton3);
  Button4_ = AddControl(L"BUTTON", "終　了", button, 0, {360, 64, 57, 33}, kIdButton4);
  AddLabel("筆界テーブル名", 16, 112);
  eFudeName_ = AddControl(L"EDIT", "", edit, WS_EX_CLIENTEDGE, {16, 128, 113, 20}, kIdFudeName);
  AddLabel("筆界点テーブル名", 16, 160);
  eFTenName_ = AddControl(L"EDIT", "", edit, WS_EX_CLIENTEDGE, {16, 176, 113, 20}, kIdFTenName);
  AddLabel("図根点テーブル名", 16, 208);
  eZTenName_ = AddControl(L"EDIT", "", edit, WS_EX_CLIENTEDGE, {16, 224, 113, 20}, kIdZTenName);
  AddLabel("座標系", 16, 256);
  // An editable combo box, unsorted; the height given at creation bounds
  // its drop-down.
  cCoord_ = AddControl(WC_COMBOBOXW, "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                       0, {16, 272, 409, 300}, kIdCoord);
  // The closed box 20 pixels high: the selection field's height is the
  // whole less the frame (3 pixels above and below).
  ::SendMessageW(cCoord_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 14);
  ::SendMessageW(cCoord_, CB_SETMINVISIBLE, 20, 0);
  chkArea_ = AddControl(L"BUTTON", "地積を計算する", check, 0, {16, 304, 137, 17}, kIdArea);
  chkElev_ = AddControl(L"BUTTON", "標高を書き込む", check, 0, {168, 304, 137, 17}, kIdElev);

  // A thin bar in the strip below cCoord, shown only while a file is read.
  pRead_ = AddControl(PROGRESS_CLASSW, "", 0, 0, {16, 295, 409, 5}, kIdProgress);
  ::SendMessageW(pRead_, PBM_SETRANGE32, 0, 1000);
  ::ShowWindow(pRead_, SW_HIDE);
}

// --- Messages --------------------------------------------------------------

LRESULT CALLBACK Win32MainWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
    auto* self = static_cast<Win32MainWindow*>(create->lpCreateParams);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32MainWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(hwnd, msg, wp, lp);
  return self->Handle(msg, wp, lp);
}

LRESULT Win32MainWindow::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      Guarded([&] { Command(LOWORD(wp), HIWORD(wp)); });
      return 0;
    case kMsgCoordHome:
      ::SendMessageW(cCoord_, CB_SETEDITSEL, 0, MAKELPARAM(0, 0));
      return 0;
    case WM_DROPFILES:
      Guarded([&] { Dropped(reinterpret_cast<HDROP>(wp)); });
      return 0;
    case WM_ACTIVATE:
      // As a dialog does: the focus leaves with the window and comes back
      // to the same control.
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(hwnd_, focus)) focus_ = focus;
      } else if (focus_ != nullptr) {
        ::SetFocus(focus_);
      }
      return 0;
    case WM_CLOSE:
      if (logic_.CloseQuery()) ::DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(hwnd_, msg, wp, lp);
  }
}

void Win32MainWindow::Command(int id, int code) {
  switch (id) {
    case kIdButton1:
    case kIdButton2:
    case kIdButton3:
    case kIdButton4:
      if (code != BN_CLICKED) return;
      if (id == kIdButton1) logic_.Button1Click();
      if (id == kIdButton2) logic_.Button2Click();
      if (id == kIdButton3) logic_.Button3Click();
      if (id == kIdButton4) logic_.Button4Click();
      return;
    case kIdCoord:
      if (programmatic_ > 0) return;
      if (code == CBN_SELCHANGE) {
        const LRESULT index = ::SendMessageW(cCoord_, CB_GETCURSEL, 0, 0);
        logic_.cCoordPicked(static_cast<int>(index));
      } else if (code == CBN_EDITCHANGE) {
        logic_.cCoordChange();
      }
      return;
    default:
      return;  // IDOK, IDCANCEL from Enter and Escape: no default button
  }
}

void Win32MainWindow::Dropped(HDROP drop) {
  std::vector<DroppedItem> items;
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT n = ::DragQueryFileW(drop, i, nullptr, 0);
    std::wstring path(n + 1, L'\0');
    ::DragQueryFileW(drop, i, path.data(), n + 1);
    path.resize(n);
    // Through the platform layer, which also reaches paths past MAX_PATH.
    std::string utf8 = Narrow(path);
    FileInfo info;
    const bool folder = Env::Default()->Stat(utf8, true, &info) == 0 &&
                        info.kind == FileKind::kDirectory;
    items.push_back({std::move(utf8), folder});
  }
  POINT at = {0, 0};
  ::DragQueryPoint(drop, &at);  // client coordinates of this window
  ::DragFinish(drop);
  HWND under = ::ChildWindowFromPointEx(hwnd_, at, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
  const DropTarget target = under == eInName_    ? DropTarget::kInName
                            : under == eOutName_ ? DropTarget::kOutName
                                                 : DropTarget::kBackground;
  logic_.FilesDropped(target, items);
}

template <typename F>
void Win32MainWindow::Guarded(F&& handler) {
  // No exception may cross the system's frames; as the Qt window's event
  // dispatch does, anything a handler leaves is shown in an error box.
  try {
    handler();
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}

bool Win32MainWindow::PreTranslate(MSG& msg) {
  if (hwnd_ == nullptr) return false;
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
    // Enter on a focused button presses it, as Space does; without a
    // default button Enter elsewhere does nothing.
    HWND focus = ::GetFocus();
    for (HWND b : {Button1_, Button2_, Button3_, Button4_}) {
      if (focus == b && ::IsWindowEnabled(b)) {
        Guarded([&] { Command(::GetDlgCtrlID(b), BN_CLICKED); });
        return true;
      }
    }
  }
  return ::IsDialogMessageW(hwnd_, &msg) != FALSE;
}

int Win32MainWindow::Run(int show) {
  ::ShowWindow(hwnd_, show);
  ::UpdateWindow(hwnd_);
  MSG msg;
  BOOL got;
  while ((got = ::GetMessageW(&msg, nullptr, 0, 0)) != 0) {
    if (got == -1) return 1;
    if (PreTranslate(msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

// --- WindowView ------------------------------------------------------------

HWND Win32MainWindow::FieldEdit(Field field) const {
  switch (field) {
    case Field::kInName: return eInName_;
    case Field::kOutName: return eOutName_;
    case Field::kFudeName: return eFudeName_;
    case Field::kFTenName: return eFTenName_;
    case Field::kZTenName: return eZTenName_;
  }
  return eInName_;
}

HWND Win32MainWindow::OptionBox(Option option) const {
  return option == Option::kComputeArea ? chkArea_ : chkElev_;
}

std::string Win32MainWindow::FieldText(Field field) const { return TextOf(FieldEdit(field)); }

void Win32MainWindow::SetFieldText(Field field, const std::string& text) {
  ::SetWindowTextW(FieldEdit(field), Widen(text).c_str());
}

void Win32MainWindow::SetCoordEntries(const std::vector<std::string>& entries) {
  Programmatic quiet(programmatic_);
  ::SendMessageW(cCoord_, CB_RESETCONTENT, 0, 0);
  int widest = 0;
  for (const std::string& entry : entries) {
    const std::wstring wide = Widen(entry);
    ::SendMessageW(cCoord_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    widest = std::max(widest, TextWidth(cCoord_, font_, wide));
  }
  // The drop-down as wide as the longest entry needs (the datum is at the
  // end), and never narrower than the box.
  const int width = widest + ::GetSystemMetrics(SM_CXVSCROLL) + 8;
  ::SendMessageW(cCoord_, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
  SelectCoordEntry(-1);
}

std::string Win32MainWindow::CoordText() const { return TextOf(cCoord_); }

void Win32MainWindow::SelectCoordEntry(int index) {
  Programmatic quiet(programmatic_);
  ::SendMessageW(cCoord_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  if (index < 0) ::SetWindowTextW(cCoord_, L"");
  ::SendMessageW(cCoord_, CB_SETEDITSEL, 0, MAKELPARAM(0, 0));
  // Again once a pick's notification has returned (see kMsgCoordHome).
  ::PostMessageW(hwnd_, kMsgCoordHome, 0, 0);
}

bool Win32MainWindow::OptionChecked(Option option) const {
  return ::SendMessageW(OptionBox(option), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32MainWindow::SetOptionChecked(Option option, bool checked) {
  ::SendMessageW(OptionBox(option), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

HWND Win32MainWindow::BoxOwner() const {
  return hwnd_ != nullptr && ::IsWindowVisible(hwnd_) ? hwnd_ : nullptr;
}

std::optional<std::string> Win32MainWindow::AskFileName(FileDialogKind kind,
                                                        const std::string& title,
                                                        const std::string& initial) {
  return FileDialog(BoxOwner(), kind, title, initial);
}

int Win32MainWindow::ShowMessage(const std::string& text, const std::string& detail,
                                 const std::vector<std::string>& extra) {
  return MessageTaskBox(BoxOwner(), text, detail, extra);
}

void Win32MainWindow::ShowError(const std::string& text) { ErrorBox(BoxOwner(), text); }

int Win32MainWindow::Ask(const std::string& text, const std::vector<std::string>& buttons) {
  return QuestionTaskBox(BoxOwner(), text, buttons);
}

void Win32MainWindow::SetRunning(bool running) {
  if (running) {
    convert_had_focus_ = ::GetFocus() == Button3_;
    // A disabled control keeps no focus: it moves on as Tab would.
    if (convert_had_focus_) ::SetFocus(::GetNextDlgTabItem(hwnd_, Button3_, FALSE));
    ::EnableWindow(Button3_, FALSE);
    SetProgress(0);
    ::ShowWindow(pRead_, SW_SHOWNA);
    return;
  }
  ::ShowWindow(pRead_, SW_HIDE);
  ::EnableWindow(Button3_, TRUE);
  if (convert_had_focus_) ::SetFocus(Button3_);
}

void Win32MainWindow::SetProgress(int permille) {
  const bool busy = permille < 0;
  if (busy != marquee_) {
    const LONG_PTR style = ::GetWindowLongPtrW(pRead_, GWL_STYLE);
    ::SetWindowLongPtrW(pRead_, GWL_STYLE, busy ? style | PBS_MARQUEE : style & ~PBS_MARQUEE);
    ::SendMessageW(pRead_, PBM_SETMARQUEE, busy ? TRUE : FALSE, 30);
    marquee_ = busy;
  }
  if (!busy) ::SendMessageW(pRead_, PBM_SETPOS, static_cast<WPARAM>(std::min(permille, 1000)), 0);
}

void Win32MainWindow::ProcessPendingEvents() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // For the message loop, once the conversion has returned.
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (PreTranslate(msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

bool Win32MainWindow::OpenWithSystem(const std::string& path) {
  const HINSTANCE result =
      ::ShellExecuteW(BoxOwner(), L"open", Widen(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

void Win32MainWindow::CloseWindow() {
  // As the close box does; handled once the current handler has returned.
  if (hwnd_ != nullptr) ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

}  // namespace sima2mif::win32
