// hold_open FILE SIGNAL_DIR: opens FILE without sharing, as MapInfo holds
// an open table, creates SIGNAL_DIR\held, and keeps the file open until
// SIGNAL_DIR\release exists (or a minute has passed). A test helper for the
// Windows build.
#include <windows.h>

#include <string>

// UTF-16 arguments (-municode): the names hold Japanese characters.
int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  HANDLE h = ::CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  std::wstring dir = argv[2];
  HANDLE held = ::CreateFileW((dir + L"\\held").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 1;
  ::CloseHandle(held);
  const std::wstring release = dir + L"\\release";
  for (int i = 0; i < 600 && ::GetFileAttributesW(release.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
    ::Sleep(100);
  }
  ::CloseHandle(h);
  return 0;
}
