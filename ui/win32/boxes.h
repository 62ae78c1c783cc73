// The modal boxes and file dialogs of the Win32 window: thin wrappers of
// comctl32's task dialog, user32's message box and comdlg32's dialogs.
// Texts and paths are UTF-8; `owner` may be null (a box before the window
// shows). Each returns when the user has answered.
#ifndef SIMA2MIF_UI_WIN32_BOXES_H_
#define SIMA2MIF_UI_WIN32_BOXES_H_

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/window_view.h"

namespace sima2mif::win32 {

// The title of every box: the program's name.
inline constexpr const wchar_t* kBoxTitle = L"sima2mif";

// An information box (task dialog): `text` as its main line, `detail`
// below it in the smaller content font, one button per `extra` entry and
// OK (the default). Returns the index of the extra button pressed, or -1
// for OK, Escape and the close box.
int MessageTaskBox(HWND owner, const std::string& text, const std::string& detail,
                   const std::vector<std::string>& extra);

// A question (task dialog) with `buttons` in order: the first is the
// default, the last is what Escape and the close box mean. Returns the
// index of the answer.
int QuestionTaskBox(HWND owner, const std::string& text, const std::vector<std::string>& buttons);

// The system's error box (MessageBoxW, MB_ICONERROR) with one OK button.
void ErrorBox(HWND owner, const std::string& text);

// GetOpenFileNameW (the file need not exist; no read-only check box) or
// GetSaveFileNameW (no overwrite question): the file types `filters`
// ("SIMA (*.sim)"; "*" is "*.*"; none: no filter), no default
// extension, resizable, the current folder left as it was. `title` empty:
// the system's own title; `initial` (a path) preselects that file in its
// folder. The confirmed full path, or nothing when cancelled.
std::optional<std::string> FileDialog(HWND owner, FileDialogKind kind, const std::string& title,
                                      const std::string& initial,
                                      const std::vector<FileFilter>& filters);

}  // namespace sima2mif::win32

#endif  // SIMA2MIF_UI_WIN32_BOXES_H_
