// A window view for the window logic's tests: no toolkit, every box the
// logic shows is recorded in `log`, and every question, dialog and message
// with buttons gets the next scripted answer.
#ifndef SIMA2MIF_TESTS_RECORDING_VIEW_H_
#define SIMA2MIF_TESTS_RECORDING_VIEW_H_

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/window_view.h"

namespace sima2mif {

class RecordingView : public WindowView {
 public:
  // What the logic showed or asked, in order, one line each:
  //   "message: TEXT | DETAIL [BUTTON, ...]", "error: TEXT",
  //   "ask: TEXT [BUTTON, ...]", "open dialog: TITLE | INITIAL",
  //   "save dialog: TITLE | INITIAL", "running", "idle", "open: PATH",
  //   "close".
  std::vector<std::string> log;

  // Scripted answers, taken from the front; when none is left a dialog is
  // cancelled, a question gets its last button, a message OK (-1).
  std::deque<std::optional<std::string>> file_answers;
  std::deque<int> ask_answers;
  std::deque<int> message_answers;

  // The controls' state.
  std::map<Field, std::string> fields;
  std::vector<std::string> coord_entries;
  int coord_index = -1;
  std::string coord_text;
  std::map<Option, bool> options;
  std::vector<int> progress;  // every SetProgress
  int pending_event_runs = 0;
  bool running = false;
  bool open_result = true;  // what OpenWithSystem answers

  // The user types `text` into cCoord (the caller then runs cCoordChange).
  void TypeCoord(const std::string& text) {
    coord_index = -1;
    coord_text = text;
  }
  // The user picks entry `index` (the caller then runs cCoordPicked).
  void PickCoord(int index) { SelectCoordEntry(index); }

  std::string FieldText(Field field) const override {
    auto it = fields.find(field);
    return it == fields.end() ? std::string() : it->second;
  }
  void SetFieldText(Field field, const std::string& text) override { fields[field] = text; }
  void SetCoordEntries(const std::vector<std::string>& entries) override {
    coord_entries = entries;
    SelectCoordEntry(-1);
  }
  std::string CoordText() const override { return coord_text; }
  void SelectCoordEntry(int index) override {
    coord_index = index;
    coord_text = index >= 0 ? coord_entries.at(static_cast<size_t>(index)) : std::string();
  }
  bool OptionChecked(Option option) const override {
    auto it = options.find(option);
    return it != options.end() && it->second;
  }
  void SetOptionChecked(Option option, bool checked) override { options[option] = checked; }

  std::vector<FileFilter> filters;  // of the last file dialog

  std::optional<std::string> AskFileName(FileDialogKind kind, const std::string& title,
                                         const std::string& initial,
                                         const std::vector<FileFilter>& offered) override {
    filters = offered;
    log.push_back(std::string(kind == FileDialogKind::kOpen ? "open" : "save") +
                  " dialog: " + title + " | " + initial);
    if (file_answers.empty()) return std::nullopt;
    std::optional<std::string> answer = file_answers.front();
    file_answers.pop_front();
    return answer;
  }
  int ShowMessage(const std::string& text, const std::string& detail,
                  const std::vector<std::string>& extra) override {
    log.push_back("message: " + text + " | " + detail + Buttons(extra));
    return Take(message_answers, -1);
  }
  void ShowError(const std::string& text) override { log.push_back("error: " + text); }
  int Ask(const std::string& text, const std::vector<std::string>& buttons) override {
    log.push_back("ask: " + text + Buttons(buttons));
    return Take(ask_answers, static_cast<int>(buttons.size()) - 1);
  }
  void SetRunning(bool on) override {
    running = on;
    log.push_back(on ? "running" : "idle");
  }
  void SetProgress(int permille) override { progress.push_back(permille); }
  void ProcessPendingEvents() override { ++pending_event_runs; }
  bool OpenWithSystem(const std::string& path) override {
    log.push_back("open: " + path);
    return open_result;
  }
  void CloseWindow() override { log.push_back("close"); }

 private:
  static std::string Buttons(const std::vector<std::string>& buttons) {
    if (buttons.empty()) return std::string();
    std::string s = " [";
    for (size_t i = 0; i < buttons.size(); ++i) s += (i ? ", " : "") + buttons[i];
    return s + "]";
  }
  static int Take(std::deque<int>& answers, int otherwise) {
    if (answers.empty()) return otherwise;
    int a = answers.front();
    answers.pop_front();
    return a;
  }
};

}  // namespace sima2mif

#endif  // SIMA2MIF_TESTS_RECORDING_VIEW_H_
