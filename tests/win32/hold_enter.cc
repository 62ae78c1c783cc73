// hold_enter: Enter held down for two seconds, as the keyboard repeats it
// (a key-down every 40 ms, then one key-up), sent with SendInput to
// whichever window has the keyboard focus. The system marks every key-down
// after the first as a repeat. A test helper for the Windows build: under
// Wine the X server's repeats of a held key do not reach the programs.
#include <windows.h>

namespace {

void SendEnter(bool down) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = VK_RETURN;
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  ::SendInput(1, &input, sizeof input);
}

}  // namespace

int main() {
  for (int i = 0; i < 50; ++i) {
    SendEnter(true);
    ::Sleep(40);
  }
  SendEnter(false);
  return 0;
}
