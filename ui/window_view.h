// What the main window's logic (WindowLogic, window_logic.h) needs of a
// window toolkit. Each toolkit implements it once as a thin layer over its
// widgets (Qt on Linux, ui/main_window.h; native Win32 on Windows,
// ui/win32/); the logic decides everything else.
// No toolkit here.
//
// The window and its controls (names as in the settings and the tests):
//   Label1 入力ファイル      eInName    edit box   Button1 参　照 (open dialog)
//   Label2 出力ファイル      eOutName   edit box   Button2 参　照 (save dialog)
//   Label3 筆界テーブル名    eFudeName  edit box
//   Label4 筆界点テーブル名  eFTenName  edit box
//   Label5 図根点テーブル名  eZTenName  edit box
//   Label6 座標系            cCoord     editable combo box (the list file's entries)
//   Label7 基準点ファイル    eKijunFile edit box   Button5 参　照 (open dialog)
//   rbHelmert ヘルマート変換  rbAffine アフィン変換   radio buttons, one checked (Option)
//   chkArea 地積を計算する   chkElev 標高を書き込む   check boxes (Option)
//   chkOutside 地区外・別図の筆も含める   check box (Option)
//   Label8 出力形式: chkFmtMif MIF/MID, chkFmtTab MapInfo TAB, chkFmtGpkg
//   GeoPackage, chkFmtShp シェープファイル, chkFmtDxf DXF, chkFmtSima SIMA
//   check boxes (Option), several may be checked
//   Button3 変　換  Button4 終　了  pRead: a progress bar, shown only while converting
//
// What a view does for the logic, and when it calls it (see WindowLogic):
//   - once its controls exist, before the window shows: FormCreate();
//   - a click (or Enter/Space on the focused button) on Button1..Button5:
//     Button1Click() .. Button5Click();
//   - the user picks entry i of cCoord's list: cCoordPicked(i);
//     the user edits cCoord's text: cCoordChange(). Changes the program
//     makes itself (SelectCoordEntry, SetCoordEntries) call neither;
//   - the window is asked to close (close box, Alt+F4, Button4): it closes
//     only when CloseQuery() returns true;
//   - files or folders from the file manager are dropped: FilesDropped()
//     with where they were dropped and their local paths (a drop of
//     anything else is refused; the view inserts no text of its own).
//
// Texts and paths cross this interface as UTF-8. Every call comes from the
// window's own thread; the modal ones return when the user has answered.
#ifndef SIMA2MIF_UI_WINDOW_VIEW_H_
#define SIMA2MIF_UI_WINDOW_VIEW_H_

#include <optional>
#include <string>
#include <vector>

namespace sima2mif {

// The edit boxes.
enum class Field { kInName, kOutName, kFudeName, kFTenName, kZTenName, kControlFile };

// Check boxes that a window may have. A view without a box answers false
// and ignores the setting (the default implementations below).
enum class Option {
  kComputeArea,     // 「地積を計算する」
  kWriteElevation,  // 「標高を書き込む」
  kAffineFit,       // 「アフィン変換」 checked; unchecked: 「ヘルマート変換」
  kIncludeOutside,  // 「地区外・別図の筆も含める」
  // 出力形式: the formats written, several at once.
  kFormatMif,   // 「MIF/MID」
  kFormatTab,   // 「MapInfo TAB」
  kFormatGpkg,  // 「GeoPackage」
  kFormatShp,   // 「シェープファイル」
  kFormatDxf,   // 「DXF」
  kFormatSima,  // 「SIMA」
};

// Where files were dropped.
enum class DropTarget {
  kInName,      // the 入力ファイル box
  kOutName,     // the 出力ファイル box
  kControlFile,  // the 基準点ファイル box
  kBackground,  // anywhere else in the window
};

// One dropped item: a local path and whether it is a folder.
struct DroppedItem {
  std::string path;
  bool is_folder = false;
};

// One entry of a file dialog's list of file types: its name ("SIMA") and
// the patterns of the names it shows ("*.sim"; "*" for every file). A view
// shows it as "SIMA (*.sim)", letter case ignored.
struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;
};

// The patterns of `filter` joined by `separator` ("*.sim;*.xml").
inline std::string JoinedPatterns(const FileFilter& filter, const std::string& separator) {
  std::string joined;
  for (const std::string& p : filter.patterns) joined += (joined.empty() ? "" : separator) + p;
  return joined;
}

enum class FileDialogKind {
  kOpen,  // choose an input file; the file need not exist
  kSave,  // choose an output path; no overwrite question
};

class WindowView {
 public:
  virtual ~WindowView() = default;

  // --- Controls ---------------------------------------------------------

  virtual std::string FieldText(Field field) const = 0;
  // Replaces the whole text of the box (no handler is called).
  virtual void SetFieldText(Field field, const std::string& text) = 0;

  // Replaces cCoord's drop-down entries (display texts, in order); the
  // drop-down shows them whole. Leaves no entry selected and the text empty.
  virtual void SetCoordEntries(const std::vector<std::string>& entries) = 0;
  // cCoord's text as it stands (picked from the list or typed).
  virtual std::string CoordText() const = 0;
  // Selects entry `index` (-1: none, with an empty text) and shows its
  // text from its beginning (caret at the start, so that the zone's name
  // is what the user sees).
  virtual void SelectCoordEntry(int index) = 0;

  virtual bool OptionChecked(Option option) const {
    (void)option;
    return false;
  }
  virtual void SetOptionChecked(Option option, bool checked) {
    (void)option;
    (void)checked;
  }

  // --- Modal boxes (titled with the program's name by the view) ---------

  // The open or save file dialog titled `title` (empty: the toolkit's own
  // title), starting at `initial` (a path; empty: wherever the dialog was
  // last), offering `filters` in order, the first chosen (empty: every
  // file). Returns the confirmed path, or nothing when cancelled.
  virtual std::optional<std::string> AskFileName(FileDialogKind kind, const std::string& title,
                                                 const std::string& initial,
                                                 const std::vector<FileFilter>& filters) = 0;

  // An information box: `text`, below it `detail` in a smaller font (may be
  // empty; several lines separated by '\n'), then one button per `extra`
  // entry followed by OK. Returns the index in `extra` of the button
  // pressed, or -1 for OK, Escape and the close box.
  virtual int ShowMessage(const std::string& text, const std::string& detail,
                          const std::vector<std::string>& extra) = 0;

  // An error box with one OK button.
  virtual void ShowError(const std::string& text) = 0;

  // A question with the `buttons` in order (at least one): the first is
  // the default (Enter), the last is what Escape and the close box mean.
  // Returns the index of the answer.
  virtual int Ask(const std::string& text, const std::vector<std::string>& buttons) = 0;

  // --- A conversion in progress -----------------------------------------

  // true: Button3 and every control a conversion's settings come from
  // disabled (LockedWhileRunning in form_layout.h: all but 終了), the
  // progress bar shown at 0. false: the bar hidden, those controls enabled
  // again, and the focus back on Button3 when it had it at the start.
  virtual void SetRunning(bool running) = 0;
  // The progress bar at `permille` (0..1000), or a busy bar for -1.
  virtual void SetProgress(int permille) = 0;
  // Handles the window's pending events (repaints, clicks, the close box)
  // and returns; nothing waits for new events.
  virtual void ProcessPendingEvents() = 0;

  // --- The desktop ------------------------------------------------------

  // Opens a folder in the system's file manager, or a file with the
  // program the system associates with it. Returns false when that could
  // not be started.
  virtual bool OpenWithSystem(const std::string& path) = 0;

  // Asks the window to close, as its close box does (CloseQuery decides).
  virtual void CloseWindow() = 0;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_UI_WINDOW_VIEW_H_
