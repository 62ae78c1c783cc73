// The Windows console: arguments and the standard streams of a
// console-subsystem program.
#ifndef SIMA2MIF_PLATFORM_WIN32_CONSOLE_H_
#define SIMA2MIF_PLATFORM_WIN32_CONSOLE_H_

#include <streambuf>
#include <string>
#include <vector>

namespace sima2mif::win32 {

// The program's arguments as UTF-8, without the program name, taken from
// the UTF-16 command line (never through the ANSI code page, which cannot
// hold every file name) and split by the rules of the C runtime.
std::vector<std::string> CommandLineArguments();

enum class StdStream { kOutput, kError };

// A stream buffer over the standard output or error that takes UTF-8. On a console it writes UTF-16 through
// WriteConsoleW, since UTF-8 bytes written to a console come out garbled;
// redirected to a file or a pipe it writes the UTF-8 bytes unchanged. Text
// is passed on at every flush, a character never split.
class ConsoleBuf : public std::streambuf {
 public:
  explicit ConsoleBuf(StdStream stream);
  ~ConsoleBuf() override;
  ConsoleBuf(const ConsoleBuf&) = delete;
  ConsoleBuf& operator=(const ConsoleBuf&) = delete;

  // True when the handle is a console (progress is shown only there).
  bool IsConsole() const { return console_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  void* handle_;
  bool console_;
  std::string pending_;
};

}  // namespace sima2mif::win32

#endif  // SIMA2MIF_PLATFORM_WIN32_CONSOLE_H_
