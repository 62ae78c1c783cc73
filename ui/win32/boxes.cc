#include "ui/win32/boxes.h"

#include <commctrl.h>
#include <commdlg.h>

#include "platform/win32/utf16.h"

namespace sima2mif::win32 {

namespace {

// Ids of the task dialogs' own buttons: past the system's IDOK..IDCONTINUE.
// The button that Escape and the close box stand for has IDCANCEL, which
// both send: Wine's task dialog ends only on the id of a button it shows.
constexpr int kFirstButtonId = 1000;

// A task dialog with `labels` as its buttons, the last one answering
// Escape and the close box, the first one the default. Returns the index
// of the label pressed, or nothing when no task dialog could be shown.
std::optional<int> RunTaskDialog(HWND owner, PCWSTR icon, const std::wstring& main,
                                 const std::wstring& content,
                                 const std::vector<std::string>& labels, int default_index) {
  std::vector<std::wstring> texts;
  texts.reserve(labels.size());
  for (const std::string& l : labels) texts.push_back(Widen(l));
  std::vector<TASKDIALOG_BUTTON> buttons;
  for (size_t i = 0; i < texts.size(); ++i) {
    const int id = i + 1 == texts.size() ? IDCANCEL : kFirstButtonId + static_cast<int>(i);
    buttons.push_back({id, texts[i].c_str()});
  }
  TASKDIALOGCONFIG config = {};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = kBoxTitle;
  config.pszMainIcon = icon;
  config.pszMainInstruction = main.empty() ? nullptr : main.c_str();
  config.pszContent = content.empty() ? nullptr : content.c_str();
  config.cButtons = static_cast<UINT>(buttons.size());
  config.pButtons = buttons.data();
  config.nDefaultButton = buttons[static_cast<size_t>(default_index)].nButtonID;
  int pressed = 0;
  if (FAILED(::TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) return std::nullopt;
  const int last = static_cast<int>(labels.size()) - 1;
  const int index = pressed - kFirstButtonId;
  return index >= 0 && index < last ? index : last;
}

}  // namespace

int MessageTaskBox(HWND owner, const std::string& text, const std::string& detail,
                   const std::vector<std::string>& extra) {
  // The extra buttons, then OK: the default, and what Escape means.
  std::vector<std::string> labels = extra;
  labels.push_back("OK");
  const std::optional<int> pressed =
      RunTaskDialog(owner, TD_INFORMATION_ICON, Widen(text), Widen(detail), labels,
                    static_cast<int>(extra.size()));
  if (!pressed) {
    // Without comctl32 6 the plain box: its OK is the only answer.
    const std::wstring all = Widen(detail.empty() ? text : text + "\n\n" + detail);
    ::MessageBoxW(owner, all.c_str(), kBoxTitle, MB_OK | MB_ICONINFORMATION);
    return -1;
  }
  return static_cast<size_t>(*pressed) < extra.size() ? *pressed : -1;
}

int QuestionTaskBox(HWND owner, const std::string& text, const std::vector<std::string>& buttons) {
  if (buttons.empty()) return -1;
  // The question is the box's content: a task dialog's main line is for a
  // heading.
  const std::optional<int> pressed =
      RunTaskDialog(owner, nullptr, std::wstring(), Widen(text), buttons, 0);
  // No box could be shown: the last answer, the cautious one.
  return pressed ? *pressed : static_cast<int>(buttons.size()) - 1;
}

void ErrorBox(HWND owner, const std::string& text) {
  ::MessageBoxW(owner, Widen(text).c_str(), kBoxTitle, MB_OK | MB_ICONERROR);
}

std::optional<std::string> FileDialog(HWND owner, FileDialogKind kind, const std::string& title,
                                      const std::string& initial,
                                      const std::vector<FileFilter>& filters) {
  // Pairs of the shown text and the patterns, each ended by a NUL, and
  // one more NUL at the end.
  std::string pairs;
  for (const FileFilter& f : filters) {
    std::string patterns = JoinedPatterns(f, ";");
    if (patterns == "*") patterns = "*.*";
    pairs += f.name + " (" + patterns + ")";
    pairs += '\0';
    pairs += patterns;
    pairs += '\0';
  }
  const std::wstring filter = Widen(pairs);
  // Room for a long path (the dialogs take up to 32767 characters).
  std::wstring buffer(32768, L'\0');
  const std::wstring start = Widen(initial);
  if (start.size() < buffer.size()) start.copy(buffer.data(), start.size());
  const std::wstring caption = Widen(title);
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrTitle = caption.empty() ? nullptr : caption.c_str();
  ofn.lpstrFilter = filters.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  const BOOL ok = kind == FileDialogKind::kOpen ? ::GetOpenFileNameW(&ofn)
                                                : ::GetSaveFileNameW(&ofn);
  if (!ok) return std::nullopt;
  return Narrow(buffer.c_str());
}

}  // namespace sima2mif::win32
