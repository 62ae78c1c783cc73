// The main window's behaviour, apart from any window toolkit: what happens
// at start, on each button, on a change of the coordinate system and when
// the settings are saved. It drives a WindowView (window_view.h); the Qt
// window and a native Windows window are thin views around one instance.
#ifndef SIMA2MIF_UI_WINDOW_LOGIC_H_
#define SIMA2MIF_UI_WINDOW_LOGIC_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "check/checker.h"
#include "core/stores.h"
#include "run/batch_plan.h"
#include "run/conversion.h"
#include "run/map_coordsys.h"
#include "core/ui_port.h"
#include "ui/window_view.h"

namespace sima2mif {

// The files beside the executable that the window uses (native paths).
struct WindowFiles {
  std::string exe_path;       // handed to the conversion (template files)
  std::string settings_path;  // sima2mif.ini
  std::string list_path;      // sima2mif.PRJ
};

// What one press of 変換 asks for. Paths are native, table names are file
// name stems; the options are the window's check boxes (never check_only).
struct ConversionRequest {
  std::string in_path;
  std::string out_path;
  std::string fude_table;
  std::string ften_table;
  std::string zten_table;
  ConversionOptions options;
};

// One conversion: reads the input into ctx.stores and writes the tables,
// returning what was written; throws ConvError (or std::bad_alloc) on
// failure. ConvertOne is the program's (a missing output folder is made
// first, as the command line makes it, and removed again on failure);
// tests put their own in.
using ConversionRunner =
    std::function<ConversionSummary(const ConversionContext& ctx, const ConversionRequest& req)>;
ConversionSummary ConvertOne(const ConversionContext& ctx, const ConversionRequest& req);

// The title of the input file dialog.
inline constexpr const char* kOpenDialogTitle = "SIMA File";
// The file types of the input file's dialog: the three inputs together,
// each on its own, every file.
const std::vector<FileFilter>& InputFileFilters();
// Those of the control-point file's dialog.
const std::vector<FileFilter>& ControlFileFilters();

// The title of the control-point file's dialog.
inline constexpr const char* kControlDialogTitle = "基準点ファイル";
// The completion message's button that opens the output folder.
inline constexpr const char* kOpenFolderButton = "フォルダを開く";
inline constexpr const char* kOpenMapButton = "地図を開く";
// Beside them when the check pass gave warnings: opens the check report.
inline constexpr const char* kOpenReportButton = "点検結果を開く";
// The answer to an input of several coordinate systems that converts a
// set of tables per system, each into a folder of its own.
inline constexpr const char* kSplitButton = "系ごとに分けて変換";

// The window's behaviour. It is also the conversion's UiPort: messages and
// progress go to the view, and ProcessEvents lets the view's events run
// (every few hundred calls at most every 15 ms, so that a line costs next
// to nothing).
class WindowLogic : public UiPort {
 public:
  // `stores`, `env` and `view` must outlive this object; the settings
  // file, the list file and every conversion are read and written through
  // `env`. Nothing happens until the view calls FormCreate.
  WindowLogic(SurveyStores& stores, Env* env, WindowFiles files, ConversionRunner runner,
              WindowView& view);

  // --- The handlers, named after their controls and events --------------

  // Fills the fields (the control-point file's among them), the three check
  // boxes, the fit's choice and the 出力形式 boxes (MIF/MID alone unless the
  // file says otherwise) from the settings file and cCoord from the
  // list file, reporting a file that cannot be read through an error box
  // (the window still opens). The coordinate system chosen last is chosen
  // again when the list still holds it.
  void FormCreate();
  // 参照 beside 入力ファイル: the open dialog, starting at the file last
  // confirmed in it; the confirmed path goes into eInName.
  void Button1Click();
  // 参照 beside 出力ファイル: likewise with the save dialog and eOutName.
  void Button2Click();
  // 参照 beside 基準点ファイル: the open dialog titled 基準点ファイル, starting
  // at the file last confirmed in it; the path goes into eKijunFile.
  void Button5Click();
  // 変換: first the input's coordinate system is looked at (its map XML
  // documents' beginnings; a SIMA file is in the system chosen). An input
  // of several systems makes no set: the question names two of its
  // systems and the folders below the output folder that one set per
  // system would go to, as the command line's batch names them
  // (PlanInputSets: 公共座標N系/, 任意座標系/<地図名>/), and the records
  // the stores hold, which no set includes; 系ごとに分けて変換 saves the
  // settings and converts each set as a conversion of its own (into the
  // stores one after the other, its own check pass, the folders made as
  // for one conversion), a failed set leaving its folder as it was and the
  // others converting; the stores are then empty, so that the next 変換
  // asks nothing. 変換終了 then gives each set's line (its counts and
  // check counts, or why it failed) and the totals, offering フォルダを開く
  // (the output folder); when every set failed, an error box says so;
  // キャンセル: nothing happens. When the stores hold records of an
  // earlier conversion, asks whether to include them, naming the counts,
  // the input files they came from and this one (含める: this file's
  // records are added to them, 含めない: the stores are emptied before this
  // file is read, キャンセル: nothing happens); records of another system
  // than this input's cannot be included: the question says so, naming
  // both files and systems, and offers only 含めずに変換 and キャンセル.
  // A conversion that fails leaves the stores as they were before it.
  // Then saves the settings, makes the output folder when it is missing
  // (as the command line does; removed again when the conversion fails),
  // converts eInName into the
  // folder of eOutName with the table names 調査後, 筆界点, 図根点, the
  // chosen coordinate system and the check boxes as ConversionOptions
  // (地積を計算する: areas, 標高を書き込む: elevations, 地区外・別図の筆も含める:
  // map XML's parcels 地区外… and 別図… kept, the finding that counts them
  // otherwise naming the box; a 基準点ファイル that is
  // not empty places the data by a fit to its points, Helmert or affine as
  // the radio buttons say; the formats whose 出力形式 boxes are checked,
  // refused when none is), and shows 変換終了
  // with the counts, the check pass's counts and the files written,
  // offering フォルダを開く (the output folder in the system's file
  // manager), 地図を開く (the map) and, when the check gave warnings,
  // 点検結果を開く (the check report, with the system's program for it).
  // Every failure is an error box; nothing happens while a conversion runs.
  void Button3Click();
  // 終了: asks the view to close the window.
  void Button4Click();
  // The user picked entry `index` of cCoord's list: its parameters become
  // CoordSysParams, the text shows from its beginning, and the choice is
  // kept in the settings file (key 座標系; a failure to write it shows
  // only at the next 変換).
  void cCoordPicked(int index);
  // The user edited cCoord's text: the parameters become everything after
  // its first comma (the whole text without one).
  void cCoordChange();
  // Files or folders were dropped on the window. On 入力ファイル the first
  // file replaces the text; on 出力ファイル the first file, or a folder (as
  // the folder's path ending in the system's separator, "/" or "\"); on the
  // background the first .sim, .xml or .zip file goes to 入力ファイル; on
  // 基準点ファイル the first file. Anything else changes nothing.
  void FilesDropped(DropTarget target, const std::vector<DroppedItem>& items);
  // The window is asked to close. True when it may close now; during a
  // conversion false, and the window is closed when the conversion ends
  // (its completion message is not shown then).
  bool CloseQuery();

  // Writes the five fields, the coordinate system chosen, the three check
  // boxes, the control-point file, the fit's choice and the 出力形式 boxes
  // to the settings file. Throws ConvError naming
  // the field when one cannot be written as CP932 (nothing is written
  // then), or naming the settings file when it cannot be written.
  void SaveMainSettings();

  // The getter of CoordSysParams: the projection parameters chosen in
  // cCoord, as CP932 bytes; empty until the user first changes cCoord.
  // Throws ConvError when the text holds a character CP932 cannot hold.
  std::string CoordSysParams() const;

  // Puts `path` (from the command line: sima2mif --window FILE) into
  // eInName, as if it had been confirmed in the open dialog. Nothing is
  // saved until the next 変換.
  void SetInputFile(const std::string& path);

  // True while a conversion runs.
  bool Running() const { return running_; }
  // The system the window reads and writes through (a view asks it too).
  Env* env() const { return env_; }

  // --- UiPort -----------------------------------------------------------
  void ShowMessage(const std::string& text, const std::string& detail) override;
  void ShowError(const std::string& text) override;
  void ProcessEvents() override;
  void ReadProgress(uint64_t done, uint64_t total) override;

 private:
  enum class Earlier { kInclude, kDrop, kCancel };
  // The merge question, when the stores hold records: `planned` is the
  // system of this input's records.
  Earlier AskAboutEarlierRecords(const HeldCoordSys& planned);
  // The records the stores hold, for the user: "前回までに変換した 1 筆・2 点".
  std::string HeldText() const;
  // What the stores hold and from which input files, then the input
  // `in_path` of this conversion.
  std::string HeldAndInput(const std::string& in_path) const;
  // The coordinate system of the input's records, as this conversion
  // would read them.
  HeldCoordSys PlannedCoordSys();
  // Parcels and points in the stores.
  int64_t HeldRecords() const;
  void Convert();  // the Convert sequence, throwing what fails
  // The split of an input of several systems (Button3Click), `mixed`
  // being why it makes no set.
  void ConvertEachSystem(const MixedCoordSys& mixed);
  // How one set of a split ended.
  struct SetEnded {
    std::string folder;                        // below the output folder
    std::optional<ConversionSummary> summary;  // none: failed
    std::string error;                         // why it failed
  };
  // The question of the split; true for 系ごとに分けて変換.
  bool AskToSplit(const MixedCoordSys& mixed, const std::vector<BatchItem>& sets,
                  const std::string& out_dir);
  // Converts each set of `sets` as `form` asks, into its folder below
  // `out_dir`, one after the other until the window is to close.
  std::vector<SetEnded> ConvertSets(const std::vector<BatchItem>& sets,
                                    const ConversionRequest& form, const std::string& out_dir);
  // 変換終了 with a line a set and the totals, or the error box when every
  // set failed.
  void ShowSetsCompletion(const std::vector<SetEnded>& ended, const std::string& out_dir);
  // The request of the form's fields and boxes; throws ConvError when no
  // 出力形式 is checked.
  ConversionRequest FormRequest() const;
  // Throws ConvError when `out_path` names no folder to write into.
  static void CheckOutputFolderNamed(const std::string& out_path);
  // Selects the list entry `entry` (CP932 bytes) as if picked, when the
  // list holds it; otherwise none.
  void RestoreCoordChoice(const std::string& entry);
  // The entry to keep in the settings file: the chosen one, or empty.
  std::string ChosenEntry() const;
  // The formats whose 出力形式 boxes are checked, in the list's order.
  std::vector<OutputFormat> CheckedFormats() const;
  // Checks the boxes of the formats `keys` names (the settings file's
  // 出力形式); MIF/MID alone when it is empty or names none.
  void SetFormatBoxes(const std::string& keys);
  // 変換終了 with the counts, the check's counts, the files written and
  // the buttons that open them.
  void ShowCompletion(const ConversionSummary& summary, const ConversionRequest& req);
  // While one lives, a conversion runs: 変換 disabled, the bar shown.
  class Busy {
   public:
    explicit Busy(WindowLogic* logic);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    WindowLogic* logic_;
  };
  // Runs the conversion with 変換 disabled and the progress bar shown.
  ConversionSummary RunWhileBusy(const ConversionRequest& req);
  // Runs one conversion of `req` (in a Busy time), its check pass joining
  // `checker` (null: one of its own).
  // `own_systems`: the input's maps name the system (a set of a split),
  // and the 座標系 box gives only the datum its entry names.
  ConversionSummary RunOne(const ConversionRequest& req, Checker* checker, bool own_systems = false);

  SurveyStores& stores_;
  Env* env_;
  WindowFiles files_;
  ConversionRunner runner_;
  WindowView& view_;

  std::string open_last_;  // the file last confirmed in the open dialog
  std::string save_last_;  // likewise for the save dialog
  std::string control_last_;  // likewise for the control-point file's dialog

  std::vector<std::string> entries_;  // the list file's entries, CP932 bytes
  // CoordSysParams: empty until the user first changes cCoord.
  std::string coord_params_;  // CP932 bytes, valid when coord_bad_ is empty
  std::string coord_bad_;     // a character CP932 cannot hold, if any
  std::string coord_text_;    // the parameters as shown, for messages
  std::optional<int> picked_entry_;  // the entry just picked, if any
  std::optional<int> chosen_entry_;  // the entry CoordSysParams comes from

  // The input files of the conversions whose records the stores hold, in
  // order (emptied with the stores).
  std::vector<std::string> earlier_inputs_;
  // The check pass that watched them, so that a merged set's report
  // covers every record written; made by the first conversion.
  std::unique_ptr<Checker> checker_;

  bool running_ = false;
  bool close_requested_ = false;
  uint32_t yield_calls_ = 0;
  std::chrono::steady_clock::time_point last_yield_{};
  std::chrono::steady_clock::time_point last_progress_{};
};

}  // namespace sima2mif

#endif  // SIMA2MIF_UI_WINDOW_LOGIC_H_
