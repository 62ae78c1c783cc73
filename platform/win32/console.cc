/*
 * Turns the process's UTF-16 command line into UTF-8 strings, and collects program output in
 * memory until a flush. The stream hooks overflow and xsputn just append to pending_; sync does
 * the writing, as UTF-16 to a console and as raw bytes elsewhere, and the destructor calls it a
 * last time.
 */
#include "platform/win32/console.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/utf16.h"

namespace sima2mif::win32 {

std::vector<std::string> CommandLineArguments() {
  std::vector<std::string> args;
  int argc = 0;
  // The array and its strings are one allocation, so the arguments are converted before the single
  // LocalFree.
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr) return args;
  for (int i = 1; i < argc; ++i) args.push_back(Narrow(argv[i]));
  ::LocalFree(argv);
  return args;
}

ConsoleBuf::ConsoleBuf(StdStream stream)
    : handle_(::GetStdHandle(stream == StdStream::kError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE)),
      console_(false) {
  DWORD mode;
  if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle_, &mode)) {
    console_ = true;
    // The progress line clears itself with an escape sequence.
    ::SetConsoleMode(handle_, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

ConsoleBuf::~ConsoleBuf() { sync(); }

// No put area is set, so single characters arrive here one by one; not_eof makes even a call with
// eof report success.
ConsoleBuf::int_type ConsoleBuf::overflow(int_type c) {
  if (c != traits_type::eof()) pending_.push_back(static_cast<char>(c));
  return traits_type::not_eof(c);
}

std::streamsize ConsoleBuf::xsputn(const char* s, std::streamsize n) {
  pending_.append(s, static_cast<size_t>(n));
  return n;
}

int ConsoleBuf::sync() {
  if (pending_.empty()) return 0;
  if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) {
    pending_.clear();
    return 0;
  }
  // Keep an incomplete UTF-8 sequence at the end for the next flush.
  size_t end = pending_.size();
  size_t lead = end;
  // Steps back over trailing continuation bytes to find the last lead byte. With "a" E3 81
  // pending, lead stops at 2; E3 wants 3 bytes and has 2, so end becomes 1 and only "a" goes out.
  while (lead > 0 && end - lead < 4 &&
         (static_cast<unsigned char>(pending_[lead - 1]) & 0xC0) == 0x80) {
    --lead;
  }
  if (lead > 0) {
    unsigned char c = static_cast<unsigned char>(pending_[lead - 1]);
    size_t want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (want > 1 && end - (lead - 1) < want) end = lead - 1;
  }
  bool ok = true;
  if (console_) {
    std::wstring wide = Widen(std::string_view(pending_).substr(0, end));
    const wchar_t* p = wide.data();
    size_t left = wide.size();
    while (left > 0 && ok) {
      DWORD done = 0;
      DWORD chunk = left > 8192 ? 8192 : static_cast<DWORD>(left);
      ok = ::WriteConsoleW(handle_, p, chunk, &done, nullptr) && done > 0;
      p += done;
      left -= done;
    }
  } else {
    const char* p = pending_.data();
    size_t left = end;
    while (left > 0 && ok) {
      DWORD done = 0;
      DWORD chunk = left > (1u << 20) ? (1u << 20) : static_cast<DWORD>(left);
      ok = ::WriteFile(handle_, p, chunk, &done, nullptr) && done > 0;
      p += done;
      left -= done;
    }
  }
  // Erased even after a failed write, so that text is dropped rather than repeated; a held-back
  // tail stays.
  pending_.erase(0, end);
  return ok ? 0 : -1;
}

}  // namespace sima2mif::win32
