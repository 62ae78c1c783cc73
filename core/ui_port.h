// The small interface through which the conversion core talks to whoever
// drives it: the window, the command line or a test.
#ifndef SIMA2MIF_CORE_UI_PORT_H_
#define SIMA2MIF_CORE_UI_PORT_H_

#include <cstdint>
#include <string>

namespace sima2mif {

class UiPort {
 public:
  virtual ~UiPort() = default;

  // Shows a modal message (UTF-8) with one OK button and returns when the
  // user has dismissed it. `detail` (may be empty) is a second, smaller line
  // below the text. Headless implementations record or print it instead.
  virtual void ShowMessage(const std::string& text, const std::string& detail) = 0;

  // A one-line notice (UTF-8) while a conversion goes on: another run
  // holds the output folder, an interrupted earlier write was repaired. The
  // window shows it as a message; the command line prints it.
  virtual void Notice(const std::string& text) { ShowMessage(text, ""); }

  // Shows a modal error box (UTF-8) with one OK button.
  virtual void ShowError(const std::string& text) = 0;

  // Lets the window handle its pending events. Called by the SIMA reader
  // after every input line, so it must cost next to nothing when no event
  // is pending.
  virtual void ProcessEvents() = 0;

  // How much of the current input has been read, in bytes. Called at most
  // once per input buffer (about a megabyte), never per line. `total` is 0
  // when the size is not known.
  virtual void ReadProgress(uint64_t done, uint64_t total) {
    (void)done;
    (void)total;
  }
};

// Does nothing: the command line and most tests.
class NullUi : public UiPort {
 public:
  void ShowMessage(const std::string&, const std::string&) override {}
  void ShowError(const std::string&) override {}
  void ProcessEvents() override {}
};

}  // namespace sima2mif

#endif  // SIMA2MIF_CORE_UI_PORT_H_
