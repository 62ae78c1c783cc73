// hold_enter [--once] [NAME]: Enter sent with SendInput to whichever
// window has the keyboard focus: held down for two seconds, as the
// keyboard repeats it (a key-down every 40 ms, then one key-up; the system
// marks every key-down after the first as a repeat), or with --once one
// press and release. With NAME, first waits (up to 20 s) until Windows
// itself says that the window titled NAME (or of the window class NAME) is
// the active window and that it or one of its controls has the keyboard
// focus, which is where the key then goes; exits
// 3 when that does not happen, naming what is active instead. A test
// helper for the Windows build: under Wine the X server's repeats of a
// held key do not reach the programs, and the X focus does not follow
// Wine's boxes, so that only Windows can tell when a box takes keys.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

void SendEnter(bool down) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = VK_RETURN;
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  ::SendInput(1, &input, sizeof input);
}

std::wstring TitleOf(HWND window) {
  wchar_t title[256] = {};
  if (window != nullptr) ::GetWindowTextW(window, title, 256);
  return title;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  if (window != nullptr) ::GetClassNameW(window, name, 256);
  return name;
}

// True when the active window is titled `name` or of the class `name`,
// and its thread's keyboard focus is in it.
bool TakesKeys(const std::wstring& name) {
  HWND active = ::GetForegroundWindow();
  if (active == nullptr || (TitleOf(active) != name && ClassOf(active) != name)) return false;
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(active, nullptr), &info)) return false;
  return info.hwndActive == active && info.hwndFocus != nullptr &&
         (info.hwndFocus == active || ::IsChild(active, info.hwndFocus));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  bool once = false;
  std::wstring name;
  for (int i = 1; i < argc; ++i) {
    if (std::wcscmp(argv[i], L"--once") == 0) {
      once = true;
    } else {
      name = argv[i];
    }
  }
  if (!name.empty()) {
    int waited = 0;
    for (; waited < 20000 && !TakesKeys(name); waited += 20) ::Sleep(20);
    if (waited >= 20000) {
      HWND active = ::GetForegroundWindow();
      std::fwprintf(stderr, L"hold_enter: no active window '%ls' with the focus in it (active: '%ls' of %ls)\n",
                    name.c_str(), TitleOf(active).c_str(), ClassOf(active).c_str());
      return 3;
    }
  }
  if (once) {
    SendEnter(true);
    SendEnter(false);
    return 0;
  }
  for (int i = 0; i < 50; ++i) {
    SendEnter(true);
    ::Sleep(40);
  }
  SendEnter(false);
  return 0;
}
