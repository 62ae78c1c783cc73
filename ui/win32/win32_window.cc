#include "ui/win32/win32_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/env.h"
#include "platform/win32/utf16.h"
#include "ui/win32/boxes.h"
#include "ui/win32/dpi.h"

namespace sima2mif::win32 {

namespace {

constexpr const wchar_t* kClassName = L"sima2mif.TsmainF";

// The window's style: a normal resizable window whose controls stay in
// place.
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES;

// cCoord's height with its drop-down open at most, at 96 dpi.
constexpr int kCoordDropHeight = 300;

// Control ids: the row's place in the form plus this; none is IDOK or
// IDCANCEL, which the dialog keys send.
constexpr int kFirstId = 101;

int IdOf(FormControl control) { return kFirstId + static_cast<int>(control); }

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

// Drops the repeats of a held Enter from every message queue read on this
// thread (the form's loop and those of the task dialogs, message boxes and
// file dialogs), so that one press acts once, in the window it reached:
// the box it closes or the button it presses. The system repeats a key
// that stays down (as keys sent to one window by accessibility and
// input-method tools do), marking each repeat (bit 30 of lParam, the key
// was down before); without this the repeats of the Enter that closed a
// task dialog went on to the form's focused 変換 and started a second
// conversion, and the dialogs answered the next question or closed the
// next message with them.
LRESULT CALLBACK DropEnterRepeats(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION) {
    auto* msg = reinterpret_cast<MSG*>(lp);
    const bool repeat = (msg->lParam & (LPARAM{1} << 30)) != 0;
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && repeat) msg->message = WM_NULL;
  }
  return ::CallNextHookEx(nullptr, code, wp, lp);
}

}  // namespace

Win32MainWindow::Win32MainWindow(SurveyStores& stores, Env* env, WindowFiles files,
                                 ConversionRunner runner)
    : logic_(stores, env, std::move(files), std::move(runner), *this) {}

Win32MainWindow::~Win32MainWindow() {
  if (enter_hook_ != nullptr) ::UnhookWindowsHookEx(enter_hook_);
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

  // Made at 96 dpi, then placed and sized at the resolution of the screen
  // it lands on (hidden until Run).
  const SIZE outer96 = OuterSize(FormClientWidth(96), kFormClientHeight, kStyle, kExStyle, 96);
  hwnd_ = ::CreateWindowExW(kExStyle, kClassName, Widen(kFormTitle).c_str(), kStyle, kFormLeft,
                            kFormTop, outer96.cx, outer96.cy, nullptr, nullptr, instance, this);
  if (hwnd_ == nullptr) return false;
  dpi_ = WindowDpi(hwnd_);
  if (dpi_ != 96) {
    const SIZE outer = OuterSize(FormClientWidth(dpi_), Scaled(kFormClientHeight), kStyle,
                                 kExStyle, dpi_);
    ::SetWindowPos(hwnd_, nullptr, Scaled(kFormLeft), Scaled(kFormTop), outer.cx, outer.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  font_ = MakeFont(dpi_);
  ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  for (const FormRow& row : FormControls()) AddControl(row);
  NameControls();
  ::DragAcceptFiles(hwnd_, TRUE);
  enter_hook_ = ::SetWindowsHookExW(WH_GETMESSAGE, &DropEnterRepeats, nullptr,
                                    ::GetCurrentThreadId());
  focus_ = eInName_;
  logic_.FormCreate();
  return true;
}

int Win32MainWindow::Scaled(int pixels) const { return ScaleForDpi(pixels, dpi_); }

HFONT Win32MainWindow::MakeFont(int dpi) {
  // The form's font: 12 pixels of character height at 96 dpi (a negative
  // height asks for the em size, not the cell), Shift_JIS.
  return ::CreateFontW(-ScaleForDpi(kFormFontPixels, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                       FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS,
                       Widen(kFormFontFamily).c_str());
}

RECT Win32MainWindow::BoxAt(const FormRow& row) const {
  // Left, top, width, height in the window's pixels. A label is as wide
  // as its caption in the form's font.
  const FormBox box = ScaleForDpi(row.box, dpi_);
  const int width = row.kind == FormKind::kLabel ? TextWidth(hwnd_, font_, Widen(row.text))
                                                 : box.width;
  // The combo box's height given at creation bounds its drop-down.
  const int height = row.kind == FormKind::kCombo ? Scaled(kCoordDropHeight) : box.height;
  return {box.x, box.y, width, height};
}

void Win32MainWindow::AddControl(const FormRow& row) {
  // Created in the form's order, which Tab follows. Boxes are given as
  // left, top, width, height.
  const wchar_t* cls = L"STATIC";
  DWORD style = 0;
  DWORD ex_style = 0;
  switch (row.kind) {
    case FormKind::kLabel:
      style = SS_LEFT | SS_NOPREFIX;
      break;
    case FormKind::kEdit:
      cls = L"EDIT";
      style = WS_TABSTOP | ES_AUTOHSCROLL;
      ex_style = WS_EX_CLIENTEDGE;
      break;
    case FormKind::kButton:
      cls = L"BUTTON";
      style = WS_TABSTOP | BS_PUSHBUTTON;
      break;
    case FormKind::kCombo:
      // Editable, unsorted.
      cls = WC_COMBOBOXW;
      style = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
      break;
    case FormKind::kCheck:
      cls = L"BUTTON";
      style = WS_TABSTOP | BS_AUTOCHECKBOX;
      break;
    case FormKind::kRadio:
      // A run of radio rows is one group: the first starts it and takes
      // Tab (the dialog manager gives the focus to the checked one), the
      // arrows move within it, and an automatic radio button unchecks the
      // others of its group.
      cls = L"BUTTON";
      style = BS_AUTORADIOBUTTON;
      if (previous_kind_ != FormKind::kRadio) style |= WS_GROUP | WS_TABSTOP;
      break;
    case FormKind::kProgress:
      cls = PROGRESS_CLASSW;  // shown only while a file is read
      break;
  }
  // The control after a group of radio buttons ends the group.
  if (previous_kind_ == FormKind::kRadio && row.kind != FormKind::kRadio) style |= WS_GROUP;
  previous_kind_ = row.kind;
  const RECT box = BoxAt(row);
  HWND control = ::CreateWindowExW(
      ex_style, cls, Widen(row.text).c_str(), WS_CHILD | WS_VISIBLE | style, box.left, box.top,
      box.right, box.bottom, hwnd_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(row.control))),
      reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE)), nullptr);
  ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  controls_[static_cast<size_t>(row.control)] = control;
  if (row.kind == FormKind::kCombo) {
    SetClosedHeight(control, Scaled(row.box.height));
    ::SendMessageW(control, CB_SETMINVISIBLE, 20, 0);
  }
  if (row.kind == FormKind::kProgress) {
    ::SendMessageW(control, PBM_SETRANGE32, 0, 1000);
    ::ShowWindow(control, SW_HIDE);
  }
}

void Win32MainWindow::SetClosedHeight(HWND combo, int height) {
  // The closed box's height is its selection field's plus the frame,
  // 3 pixels above and below at 96 dpi; where the frame is drawn wider
  // the field is made smaller by as much.
  ::SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height - 6);
  RECT got = {};
  ::GetWindowRect(combo, &got);
  const int frame = (got.bottom - got.top) - (height - 6);
  if (frame != 6) ::SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height - frame);
}

void Win32MainWindow::NameControls() {
  auto at = [this](FormControl c) { return controls_[static_cast<size_t>(c)]; };
  using C = FormControl;
  eInName_ = at(C::kInName);
  eOutName_ = at(C::kOutName);
  eFudeName_ = at(C::kFudeName);
  eFTenName_ = at(C::kFTenName);
  eZTenName_ = at(C::kZTenName);
  Button1_ = at(C::kButton1);
  Button2_ = at(C::kButton2);
  Button3_ = at(C::kButton3);
  Button4_ = at(C::kButton4);
  Button5_ = at(C::kButton5);
  cCoord_ = at(C::kCoord);
  eKijunFile_ = at(C::kKijunFile);
  rbHelmert_ = at(C::kHelmert);
  rbAffine_ = at(C::kAffine);
  chkArea_ = at(C::kArea);
  chkElev_ = at(C::kElev);
  pRead_ = at(C::kRead);
}

void Win32MainWindow::DpiChanged(int dpi, const RECT& suggested) {
  // Moved to a screen of another resolution (or its scale changed): the
  // system's suggested place and size, then the client area of the form
  // there (the suggested size, scaled from the old, may be a pixel off,
  // and the margins would differ), the font and every control at the new
  // resolution.
  dpi_ = dpi;
  ::SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  SetClientSize(hwnd_, FormClientWidth(dpi_), Scaled(kFormClientHeight));
  HFONT old = font_;
  font_ = MakeFont(dpi_);
  ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  for (const FormRow& row : FormControls()) {
    HWND control = controls_[static_cast<size_t>(row.control)];
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    const RECT box = BoxAt(row);
    ::SetWindowPos(control, nullptr, box.left, box.top, box.right, box.bottom,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    if (row.kind == FormKind::kCombo) SetClosedHeight(control, Scaled(row.box.height));
  }
  UpdateDroppedWidth();
  if (old != nullptr) ::DeleteObject(old);
  ::InvalidateRect(hwnd_, nullptr, TRUE);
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
    case WM_DPICHANGED:
      DpiChanged(HIWORD(wp), *reinterpret_cast<const RECT*>(lp));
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
  using C = FormControl;
  if (id == IdOf(C::kButton1) || id == IdOf(C::kButton2) || id == IdOf(C::kButton3) ||
      id == IdOf(C::kButton4) || id == IdOf(C::kButton5)) {
    if (code != BN_CLICKED) return;
    if (id == IdOf(C::kButton1)) logic_.Button1Click();
    if (id == IdOf(C::kButton2)) logic_.Button2Click();
    if (id == IdOf(C::kButton3)) logic_.Button3Click();
    if (id == IdOf(C::kButton4)) logic_.Button4Click();
    if (id == IdOf(C::kButton5)) logic_.Button5Click();
    return;
  }
  if (id == IdOf(C::kCoord)) {
    if (programmatic_ > 0) return;
    if (code == CBN_SELCHANGE) {
      const LRESULT index = ::SendMessageW(cCoord_, CB_GETCURSEL, 0, 0);
      logic_.cCoordPicked(static_cast<int>(index));
    } else if (code == CBN_EDITCHANGE) {
      logic_.cCoordChange();
    }
  }
  // Anything else (IDOK, IDCANCEL from Enter and Escape: there is no
  // default button) does nothing.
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
    const bool folder = logic_.env()->Stat(utf8, true, &info) == 0 &&
                        info.kind == FileKind::kDirectory;
    items.push_back({std::move(utf8), folder});
  }
  POINT at = {0, 0};
  ::DragQueryPoint(drop, &at);  // client coordinates of this window
  ::DragFinish(drop);
  HWND under = ::ChildWindowFromPointEx(hwnd_, at, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
  const DropTarget target = under == eInName_      ? DropTarget::kInName
                            : under == eOutName_   ? DropTarget::kOutName
                            : under == eKijunFile_ ? DropTarget::kControlFile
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
    for (HWND b : {Button1_, Button2_, Button3_, Button4_, Button5_}) {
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
    case Field::kControlFile: return eKijunFile_;
  }
  return eInName_;
}

HWND Win32MainWindow::OptionBox(Option option) const {
  switch (option) {
    case Option::kComputeArea: return chkArea_;
    case Option::kWriteElevation: return chkElev_;
    case Option::kAffineFit: return rbAffine_;
    case Option::kIncludeOutside: return controls_[static_cast<size_t>(FormControl::kOutside)];
    case Option::kFormatMif: return controls_[static_cast<size_t>(FormControl::kFmtMif)];
    case Option::kFormatTab: return controls_[static_cast<size_t>(FormControl::kFmtTab)];
    case Option::kFormatGpkg: return controls_[static_cast<size_t>(FormControl::kFmtGpkg)];
    case Option::kFormatShp: return controls_[static_cast<size_t>(FormControl::kFmtShp)];
    case Option::kFormatDxf: return controls_[static_cast<size_t>(FormControl::kFmtDxf)];
    case Option::kFormatSima: return controls_[static_cast<size_t>(FormControl::kFmtSima)];
  }
  return chkArea_;
}

std::string Win32MainWindow::FieldText(Field field) const { return TextOf(FieldEdit(field)); }

void Win32MainWindow::SetFieldText(Field field, const std::string& text) {
  ::SetWindowTextW(FieldEdit(field), Widen(text).c_str());
}

void Win32MainWindow::SetCoordEntries(const std::vector<std::string>& entries) {
  Programmatic quiet(programmatic_);
  ::SendMessageW(cCoord_, CB_RESETCONTENT, 0, 0);
  for (const std::string& entry : entries) {
    const std::wstring wide = Widen(entry);
    ::SendMessageW(cCoord_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  }
  UpdateDroppedWidth();
  SelectCoordEntry(-1);
}

void Win32MainWindow::UpdateDroppedWidth() {
  // The drop-down as wide as the longest entry needs (the datum is at the
  // end), and never narrower than the box.
  int widest = 0;
  const LRESULT count = ::SendMessageW(cCoord_, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT n = ::SendMessageW(cCoord_, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    if (n <= 0) continue;
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    ::SendMessageW(cCoord_, CB_GETLBTEXT, static_cast<WPARAM>(i),
                   reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(n));
    widest = std::max(widest, TextWidth(cCoord_, font_, text));
  }
  const int width = widest + MetricForDpi(SM_CXVSCROLL, dpi_) + Scaled(8);
  ::SendMessageW(cCoord_, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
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
  if (option == Option::kAffineFit) {
    // One of the two radio buttons is checked (BM_SETCHECK leaves the
    // other as it was).
    ::SendMessageW(rbAffine_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    ::SendMessageW(rbHelmert_, BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
    return;
  }
  ::SendMessageW(OptionBox(option), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

HWND Win32MainWindow::BoxOwner() const {
  return hwnd_ != nullptr && ::IsWindowVisible(hwnd_) ? hwnd_ : nullptr;
}

std::optional<std::string> Win32MainWindow::AskFileName(FileDialogKind kind,
                                                        const std::string& title,
                                                        const std::string& initial,
                                                        const std::vector<FileFilter>& filters) {
  return FileDialog(BoxOwner(), kind, title, initial, filters);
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
    HWND focused = ::GetFocus();
    convert_had_focus_ = focused == Button3_;
    locked_.clear();
    bool focus_locked = false;
    for (const FormRow& row : FormControls()) {
      HWND control = controls_[static_cast<size_t>(row.control)];
      if (!LockedWhileRunning(row) || !::IsWindowEnabled(control)) continue;
      locked_.push_back(control);
      focus_locked = focus_locked || focused == control || ::IsChild(control, focused);
    }
    // A disabled control keeps no focus: it moves on to 終了, as Tab from
    // 変換 would.
    if (focus_locked) ::SetFocus(Button4_);
    for (HWND control : locked_) ::EnableWindow(control, FALSE);
    SetProgress(0);
    ::ShowWindow(pRead_, SW_SHOWNA);
    return;
  }
  ::ShowWindow(pRead_, SW_HIDE);
  for (HWND control : locked_) ::EnableWindow(control, TRUE);
  locked_.clear();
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
