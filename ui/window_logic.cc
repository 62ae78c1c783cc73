#include "ui/window_logic.h"

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/coordsys_list.h"
#include "core/plane_zones.h"
#include "core/cp932.h"
#include "core/errors.h"
#include "core/new_folders.h"
#include "platform/env.h"
#include "run/batch_plan.h"
#include "run/map_coordsys.h"
#include "run/map_files.h"
#include "ui/main_settings.h"

namespace sima2mif {

namespace {

// How often ProcessEvents looks at the clock, and how long it lets the
// event loop wait at most. The reader calls it after every line; a line
// costs well under a microsecond, so the clock is read every few hundred
// microseconds and the window gets its events every 15 ms or so.
constexpr uint32_t kYieldCheckMask = 255;
constexpr auto kYieldInterval = std::chrono::milliseconds(15);
// Each move of the bar repaints it at once, which costs the read far more
// than a yield: it moves at most this often.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
constexpr int kProgressMax = 1000;

// The number of bytes of the UTF-8 character that starts with `lead`.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// The first character of `text` (UTF-8) that CP932 cannot represent, or
// empty.
std::string FirstNonCp932(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t n = std::min(Utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
    std::string one = text.substr(i, n);
    if (!Utf8ToCp932(one, &out)) return one;
    i += n;
  }
  return std::string();
}

// The text of the field labelled `label` as CP932 bytes for the settings
// file; refuses what the file cannot hold rather than altering it.
std::string FieldBytes(const std::string& text, const char* label) {
  if (text.find_first_of("\r\n") != std::string::npos) {
    throw ConvError("", 0,
                    std::string("「") + label +
                        "」に改行が含まれています。設定ファイルに保存できないため、"
                        "変換を始めません。");
  }
  std::string bytes;
  if (!Utf8ToCp932(text, &bytes)) {
    throw ConvError("", 0,
                    std::string("「") + label + "」の文字「" + FirstNonCp932(text) +
                        "」は Shift_JIS (CP932) で表せません。設定ファイルに保存できないため、"
                        "変換を始めません: \"" +
                        text + "\"");
  }
  return bytes;
}

// True when `path` names a folder as well as a file name.
bool HasFolderPart(const std::string& path) {
#ifdef _WIN32
  return path.find_first_of("/\\:") != std::string::npos;
#else
  return path.find('/') != std::string::npos;
#endif
}

// True for a name ending, in any case, in .sim, or in .xml or .zip (the
// registry's map XML, bare or in archives).
bool IsInputFileName(const std::string& path) {
  return EndsWithIgnoringCase(path, ".sim") || EndsWithIgnoringCase(path, ".xml") ||
         EndsWithIgnoringCase(path, ".zip");
}

}  // namespace

const std::vector<FileFilter>& InputFileFilters() {
  static const std::vector<FileFilter> filters = {
      {"SIMA・地図XML・ZIP", {"*.sim", "*.xml", "*.zip"}},
      {"SIMA", {"*.sim"}},
      {"地図XML", {"*.xml"}},
      {"ZIP", {"*.zip"}},
      {"すべてのファイル", {"*"}},
  };
  return filters;
}

const std::vector<FileFilter>& ControlFileFilters() {
  static const std::vector<FileFilter> filters = {
      {"基準点ファイル", {"*.csv", "*.txt"}},
      {"すべてのファイル", {"*"}},
  };
  return filters;
}

ConversionSummary ConvertOne(const ConversionContext& ctx, const ConversionRequest& req) {
  // A missing output folder is made, as on the command line, and removed
  // again (with the parents made for it) when the conversion fails.
  NewFolders made(ctx.env);
  CreateOutputFolder(made, DirectoryPart(req.out_path));
  ConversionSummary summary = ConvertFiles(ctx, {req.in_path}, req.out_path, req.fude_table,
                                           req.ften_table, req.zten_table, req.options);
  made.Keep();
  return summary;
}

WindowLogic::WindowLogic(SurveyStores& stores, Env* env, WindowFiles files,
                         ConversionRunner runner, WindowView& view)
    : stores_(stores),
      env_(env),
      files_(std::move(files)),
      runner_(std::move(runner)),
      view_(view) {}

void WindowLogic::FormCreate() {
  MainSettings s;
  int err = 0;
  if (!ReadMainSettings(env_, files_.settings_path, &s, &err)) {
    view_.ShowError(ConvError(files_.settings_path, 0,
                              "設定ファイルを読み込めません: " + SystemReason(err))
                        .what());
  }
  view_.SetFieldText(Field::kInName, Cp932ToUtf8Lossy(s.in_name));
  view_.SetFieldText(Field::kOutName, Cp932ToUtf8Lossy(s.out_name));
  view_.SetFieldText(Field::kFudeName, Cp932ToUtf8Lossy(s.fude_name));
  view_.SetFieldText(Field::kFTenName, Cp932ToUtf8Lossy(s.ften_name));
  view_.SetFieldText(Field::kZTenName, Cp932ToUtf8Lossy(s.zten_name));
  view_.SetOptionChecked(Option::kComputeArea, s.compute_area);
  view_.SetOptionChecked(Option::kWriteElevation, s.write_elevation);
  view_.SetFieldText(Field::kControlFile, Cp932ToUtf8Lossy(s.control_file));
  view_.SetOptionChecked(Option::kAffineFit, s.affine_fit);
  view_.SetOptionChecked(Option::kIncludeOutside, s.include_outside);
  SetFormatBoxes(s.formats);

  // A list that cannot be opened or read to its end is reported; the
  // entries read before a failure stay.
  entries_.clear();
  std::string list_error;
  try {
    if (!ReadCoordSysList(env_, files_.list_path, &entries_, &err)) {
      list_error = ConvError(files_.list_path, 0,
                             "座標系リストファイルを開けません: " + SystemReason(err))
                       .what();
    }
  } catch (const ConvError& e) {
    list_error = e.what();
  }
  std::vector<std::string> shown;
  shown.reserve(entries_.size());
  for (const std::string& entry : entries_) shown.push_back(Cp932ToUtf8Lossy(entry));
  view_.SetCoordEntries(shown);
  RestoreCoordChoice(s.coord_entry);
  if (!list_error.empty()) view_.ShowError(list_error);
}

void WindowLogic::RestoreCoordChoice(const std::string& entry) {
  // The entry itself, else the first of the same parameters (an entry
  // renamed in the list: "(JGD2011/JGD2000)" became "(JGD2011)").
  std::optional<size_t> found;
  if (!entry.empty()) {
    const auto same = std::find(entries_.begin(), entries_.end(), entry);
    if (same != entries_.end()) found = static_cast<size_t>(same - entries_.begin());
  }
  if (!found && entry.find(',') != std::string::npos) {
    const std::string_view params = CoordSysParamsOf(entry);
    for (size_t i = 0; i < entries_.size() && !found; ++i) {
      if (entries_[i].find(',') != std::string::npos && CoordSysParamsOf(entries_[i]) == params) found = i;
    }
  }
  if (!found) {
    view_.SelectCoordEntry(-1);  // none chosen, or no longer in the list
    return;
  }
  const int index = static_cast<int>(*found);
  view_.SelectCoordEntry(index);
  picked_entry_ = index;
  cCoordChange();
}

std::string WindowLogic::ChosenEntry() const {
  if (!chosen_entry_) return std::string();
  const std::string& entry = entries_[static_cast<size_t>(*chosen_entry_)];
  // The settings file cannot hold a line end in a value.
  return entry.find_first_of("\r\n") == std::string::npos ? entry : std::string();
}

void WindowLogic::Button1Click() {
  std::optional<std::string> path =
      view_.AskFileName(FileDialogKind::kOpen, kOpenDialogTitle, open_last_, InputFileFilters());
  if (!path) return;
  open_last_ = *path;
  view_.SetFieldText(Field::kInName, open_last_);
}

void WindowLogic::SetInputFile(const std::string& path) {
  open_last_ = path;
  view_.SetFieldText(Field::kInName, open_last_);
}

void WindowLogic::Button2Click() {
  std::optional<std::string> path = view_.AskFileName(FileDialogKind::kSave, "", save_last_, {});
  if (!path) return;
  save_last_ = *path;
  view_.SetFieldText(Field::kOutName, save_last_);
}

void WindowLogic::Button5Click() {
  std::optional<std::string> path =
      view_.AskFileName(FileDialogKind::kOpen, kControlDialogTitle, control_last_,
                        ControlFileFilters());
  if (!path) return;
  control_last_ = *path;
  view_.SetFieldText(Field::kControlFile, control_last_);
}

void WindowLogic::Button3Click() {
  if (running_) return;  // the button is disabled; a queued click finds it so
  try {
    Convert();
  } catch (const std::bad_alloc&) {
    view_.ShowError(view_.FieldText(Field::kInName) + ": " + kOutOfMemoryText);
  } catch (const std::exception& e) {
    view_.ShowError(e.what());
  }
  if (close_requested_) view_.CloseWindow();
}

void WindowLogic::Button4Click() { view_.CloseWindow(); }

void WindowLogic::FilesDropped(DropTarget target, const std::vector<DroppedItem>& items) {
  for (const DroppedItem& item : items) {
    if (item.path.empty()) continue;
    switch (target) {
      case DropTarget::kInName:
        if (item.is_folder) continue;
        view_.SetFieldText(Field::kInName, item.path);
        return;
      case DropTarget::kOutName:
        if (item.is_folder) {
          // The folder as the system writes one: "C:\結果\" on Windows.
          view_.SetFieldText(Field::kOutName, IsPathSeparator(item.path.back())
                                                  ? item.path
                                                  : item.path + PreferredSeparator());
        } else {
          view_.SetFieldText(Field::kOutName, item.path);
        }
        return;
      case DropTarget::kControlFile:
        if (item.is_folder) continue;
        view_.SetFieldText(Field::kControlFile, item.path);
        return;
      case DropTarget::kBackground:
        if (item.is_folder || !IsInputFileName(item.path)) continue;
        view_.SetFieldText(Field::kInName, item.path);
        return;
    }
  }
}

bool WindowLogic::CloseQuery() {
  if (!running_) return true;
  close_requested_ = true;  // Button3Click closes the window when the run returns
  return false;
}

namespace {

// The check box of each output format.
Option FormatBox(OutputFormat f) {
  switch (f) {
    case OutputFormat::kMif: return Option::kFormatMif;
    case OutputFormat::kTab: return Option::kFormatTab;
    case OutputFormat::kGpkg: return Option::kFormatGpkg;
    case OutputFormat::kShp: return Option::kFormatShp;
    case OutputFormat::kDxf: return Option::kFormatDxf;
    case OutputFormat::kSima: return Option::kFormatSima;
  }
  return Option::kFormatMif;
}

}  // namespace

std::vector<OutputFormat> WindowLogic::CheckedFormats() const {
  std::vector<OutputFormat> formats;
  for (const OutputFormatInfo& i : OutputFormatList()) {
    if (view_.OptionChecked(FormatBox(i.format))) formats.push_back(i.format);
  }
  return formats;
}

void WindowLogic::SetFormatBoxes(const std::string& keys) {
  std::string bad;
  std::optional<std::vector<OutputFormat>> chosen;
  if (!keys.empty()) chosen = ParseFormatList(keys, &bad);
  if (!chosen) chosen = std::vector<OutputFormat>{OutputFormat::kMif};
  for (const OutputFormatInfo& i : OutputFormatList()) {
    bool on = false;
    for (OutputFormat f : *chosen) on = on || f == i.format;
    view_.SetOptionChecked(FormatBox(i.format), on);
  }
}

void WindowLogic::SaveMainSettings() {
  MainSettings s;
  s.in_name = FieldBytes(view_.FieldText(Field::kInName), "入力ファイル");
  s.out_name = FieldBytes(view_.FieldText(Field::kOutName), "出力ファイル");
  s.fude_name = FieldBytes(view_.FieldText(Field::kFudeName), "筆界テーブル名");
  s.ften_name = FieldBytes(view_.FieldText(Field::kFTenName), "筆界点テーブル名");
  s.zten_name = FieldBytes(view_.FieldText(Field::kZTenName), "図根点テーブル名");
  s.coord_entry = ChosenEntry();
  s.compute_area = view_.OptionChecked(Option::kComputeArea);
  s.write_elevation = view_.OptionChecked(Option::kWriteElevation);
  s.control_file = FieldBytes(view_.FieldText(Field::kControlFile), "基準点ファイル");
  s.affine_fit = view_.OptionChecked(Option::kAffineFit);
  s.include_outside = view_.OptionChecked(Option::kIncludeOutside);
  // MIF/MID alone, the choice of old, leaves the file without the key.
  const std::vector<OutputFormat> formats = CheckedFormats();
  if (formats != std::vector<OutputFormat>{OutputFormat::kMif}) s.formats = FormatListText(formats);
  WriteMainSettings(env_, files_.settings_path, s);
}

int64_t WindowLogic::HeldRecords() const {
  return int64_t{stores_.fude.FudeCount()} + stores_.ften.FTenCount() + stores_.zten.ZTenCount();
}

std::string WindowLogic::HeldText() const {
  return "前回までに変換した " + std::to_string(stores_.fude.FudeCount()) + " 筆・" +
         std::to_string(int64_t{stores_.ften.FTenCount()} + stores_.zten.ZTenCount()) + " 点";
}

std::string WindowLogic::HeldAndInput(const std::string& in_path) const {
  std::string text;
  // The files they came from, a few at most.
  constexpr size_t kNamed = 5;
  if (!earlier_inputs_.empty()) {
    text += "\n前回までの入力ファイル:";
    for (size_t i = 0; i < earlier_inputs_.size() && i < kNamed; ++i) {
      text += "\n  " + earlier_inputs_[i];
    }
    if (earlier_inputs_.size() > kNamed) {
      text += "\n  ほか " + std::to_string(earlier_inputs_.size() - kNamed) + " ファイル";
    }
  }
  return text + "\n今回の入力ファイル:\n  " + in_path;
}

HeldCoordSys WindowLogic::PlannedCoordSys() {
  // A coordinate text CP932 cannot hold is refused later, as always.
  std::string params;
  try {
    params = CoordSysParams();
  } catch (const ConvError&) {
    return HeldCoordSys();
  }
  const std::string control = view_.FieldText(Field::kControlFile);
  const bool placed = control.find_first_not_of(" \t") != std::string::npos;
  return InputCoordSys(env_, view_.FieldText(Field::kInName), params, "", placed);
}

WindowLogic::Earlier WindowLogic::AskAboutEarlierRecords(const HeldCoordSys& planned) {
  if (!stores_.HasRecords()) return Earlier::kInclude;
  const std::string in_path = view_.FieldText(Field::kInName);
  const std::string held = HeldText();
  try {
    JoinCoordSys(stores_.coordsys, planned);
  } catch (const ConvError& e) {
    // Records of two systems make no set: only without them.
    const int answer = view_.Ask(held + "は、座標系が違うため今回の結果に含められません。\n" +
                                     e.message() + "。" + HeldAndInput(in_path) +
                                     "\n含めずに変換しますか？",
                                 {"含めずに変換", "キャンセル"});
    return answer == 0 ? Earlier::kDrop : Earlier::kCancel;
  }
  std::string text = held + "が残っています。" + HeldAndInput(in_path);
  if (std::find(earlier_inputs_.begin(), earlier_inputs_.end(), in_path) !=
      earlier_inputs_.end()) {
    text += "\n(同じファイルです。含めると、その点と筆が二重になります。)";
  }
  const int answer = view_.Ask(text + "\n今回の結果に含めますか？", {"含める", "含めない", "キャンセル"});
  if (answer == 0) return Earlier::kInclude;
  if (answer == 1) return Earlier::kDrop;
  return Earlier::kCancel;
}

void WindowLogic::Convert() {
  // An input of several systems makes no set: a set per system is offered
  // instead.
  HeldCoordSys planned;
  try {
    planned = PlannedCoordSys();
  } catch (const MixedCoordSys& mixed) {
    ConvertEachSystem(mixed);
    return;
  }
  // Asked before anything else, so that キャンセル leaves everything as it was.
  const Earlier earlier = AskAboutEarlierRecords(planned);
  if (earlier == Earlier::kCancel) return;
  SaveMainSettings();
  const ConversionRequest req = FormRequest();
  CheckOutputFolderNamed(req.out_path);
  CoordSysParams();  // refuses parameters CP932 cannot hold, before reading

  if (earlier == Earlier::kDrop) {
    stores_.Clear();
    earlier_inputs_.clear();
    checker_.reset();
  }
  if (!checker_) checker_ = std::make_unique<Checker>(stores_, std::string());
  // A failed run leaves the stores as they were: its records would
  // otherwise be written by the next one, though no table holds them.
  const SurveyStores::Mark mark = stores_.GetMark();
  const size_t files = checker_->FileCount();
  const int64_t held = HeldRecords();
  ConversionSummary summary;
  try {
    summary = RunWhileBusy(req);
  } catch (...) {
    stores_.Rollback(mark);
    checker_->DropFilesAfter(files);
    throw;
  }
  if (HeldRecords() != held) earlier_inputs_.push_back(req.in_path);
  // The window is ready again when the message shows.
  ShowCompletion(summary, req);
}

ConversionRequest WindowLogic::FormRequest() const {
  ConversionOptions options;
  options.areas = view_.OptionChecked(Option::kComputeArea);
  options.elevations = view_.OptionChecked(Option::kWriteElevation);
  // An empty 基準点ファイル converts as read; blanks alone count as empty.
  const std::string control = view_.FieldText(Field::kControlFile);
  if (control.find_first_not_of(" \t") != std::string::npos) options.control_path = control;
  options.fit = view_.OptionChecked(Option::kAffineFit) ? FitKind::kAffine : FitKind::kHelmert;
  // Map XML's parcels 地区外… and 別図…; the finding that counts those left
  // out says how to keep them in the window's words.
  options.include_outside = view_.OptionChecked(Option::kIncludeOutside);
  options.include_outside_how = "「地区外・別図の筆も含める」をチェック";
  options.formats = CheckedFormats();
  if (options.formats.empty()) {
    throw ConvError("", 0, "「出力形式」が一つも選ばれていません。書き出す形式を選んでください。");
  }
  return ConversionRequest{view_.FieldText(Field::kInName), view_.FieldText(Field::kOutName),
                           "調査後", "筆界点", "図根点", options};
}

void WindowLogic::CheckOutputFolderNamed(const std::string& out_path) {
  // Only the output path's folder is used; without one there is nowhere
  // to write, and nothing is read.
  if (HasFolderPart(out_path)) return;
  throw ConvError("", 0,
                  out_path.empty()
                      ? std::string("「出力ファイル」が空です。出力先のフォルダを含むパスを"
                                    "指定してください。")
                      : "「出力ファイル」にフォルダが含まれていません: \"" + out_path +
                            "\"。出力先のフォルダを含むパスを指定してください。");
}

void WindowLogic::ConvertEachSystem(const MixedCoordSys& mixed) {
  const std::string in_path = view_.FieldText(Field::kInName);
  const std::string out_path = view_.FieldText(Field::kOutName);
  CheckOutputFolderNamed(out_path);
  const std::string out_dir = DirectoryPart(out_path);
  std::vector<BatchItem> sets;
  if (PlanInputSets(env_, in_path, out_dir, &sets) < 2) throw mixed;  // no split to offer
  if (!AskToSplit(mixed, sets, out_dir)) return;
  SaveMainSettings();
  const ConversionRequest form = FormRequest();
  CoordSysParams();  // refuses parameters CP932 cannot hold, before reading

  // The records held are in no set; and afterwards the stores hold
  // nothing: no set is the one a next conversion could join.
  stores_.Clear();
  earlier_inputs_.clear();
  checker_.reset();
  const std::vector<SetEnded> ended = ConvertSets(sets, form, out_dir);
  if (close_requested_) return;  // the program ends; nobody waits for it
  ShowSetsCompletion(ended, out_dir);
}

bool WindowLogic::AskToSplit(const MixedCoordSys& mixed, const std::vector<BatchItem>& sets,
                             const std::string& out_dir) {
  std::string text = mixed.message() + "。\n座標系ごとに、出力先のフォルダ " + out_dir +
                     " の下の次のフォルダへ分けて変換できます (" + std::to_string(sets.size()) +
                     " 組):";
  constexpr size_t kNamed = 8;
  for (size_t i = 0; i < sets.size() && i < kNamed; ++i) {
    text += "\n  " + sets[i].out_dir.substr(out_dir.size());
  }
  if (sets.size() > kNamed) text += "\n  ほか " + std::to_string(sets.size() - kNamed) + " フォルダ";
  // Each set is written in its maps' system: of the 座標系 box, only the
  // datum its entry names is used.
  const std::string coord = view_.CoordText();
  if (!coord.empty()) {
    const size_t comma = coord.find(',');
    const std::optional<ZoneDatum> datum =
        comma == std::string::npos ? std::nullopt : DatumNamedIn(coord.substr(0, comma));
    text += datum ? "\n各組は地図XMLの座標系で、「座標系」の測地系 (" + std::string(DatumName(*datum)) +
                        ") で書きます。"
                  : std::string("\n各組は地図XMLの座標系で書きます (「座標系」の指定は使いません)。");
  }
  if (stores_.HasRecords()) {
    text += "\n" + HeldText() + "は、どの組にも含めません。";
  }
  return view_.Ask(text + "\n座標系ごとに分けて変換しますか？", {kSplitButton, "キャンセル"}) == 0;
}

std::vector<WindowLogic::SetEnded> WindowLogic::ConvertSets(const std::vector<BatchItem>& sets,
                                                            const ConversionRequest& form,
                                                            const std::string& out_dir) {
  // Each set is a conversion of its own, into the same stores one after
  // the other, with a check pass of its own; none holds what another read.
  std::vector<SetEnded> ended;
  Busy busy(this);
  for (const BatchItem& set : sets) {
    if (close_requested_) break;  // the sets not begun are not written
    ConversionRequest req = form;
    req.out_path = set.out_dir + form.out_path.substr(out_dir.size());
    req.options.only_maps = set.only_maps;
    req.options.neighbour_maps = set.neighbour_maps;
    SetEnded e{set.out_dir.substr(out_dir.size()), std::nullopt, std::string()};
    try {
      e.summary = RunOne(req, nullptr, true);
    } catch (const std::bad_alloc&) {
      e.error = form.in_path + ": " + kOutOfMemoryText;
    } catch (const std::exception& ex) {
      e.error = ex.what();
    }
    stores_.Clear();
    ended.push_back(std::move(e));
  }
  return ended;
}

void WindowLogic::ShowSetsCompletion(const std::vector<SetEnded>& ended,
                                     const std::string& out_dir) {
  // A line a set, as the command line reports each, then the totals.
  std::string detail;
  size_t failed = 0;
  int64_t warnings = 0;
  int64_t infos = 0;
  for (const SetEnded& e : ended) {
    if (!e.summary) {
      ++failed;
      detail += e.folder + ": 失敗: " + e.error + "\n";
      continue;
    }
    warnings += e.summary->warnings;
    infos += e.summary->infos;
    detail += e.folder + ": " + SummaryText(*e.summary) + " (" +
              CheckCountsText(e.summary->warnings, e.summary->infos) + ")\n";
  }
  detail += "合計 " + std::to_string(ended.size()) + " 組: 成功 " +
            std::to_string(ended.size() - failed) + " 組、失敗 " + std::to_string(failed) +
            " 組、" + CheckCountsText(warnings, infos);
  if (failed == ended.size()) {
    view_.ShowError("座標系ごとの変換はどの組もできませんでした。\n" + detail);
    return;
  }
  const int pressed =
      view_.ShowMessage(failed == 0 ? "変換終了" : "変換終了 (変換できなかった組があります)", detail,
                        {kOpenFolderButton});
  if (pressed == 0 && !view_.OpenWithSystem(out_dir)) {
    view_.ShowError(ConvError(out_dir, 0, "フォルダを開けません").what());
  }
}

void WindowLogic::ShowCompletion(const ConversionSummary& summary, const ConversionRequest& req) {
  if (close_requested_) return;  // the program ends; nobody waits for it
  std::string detail = SummaryText(summary) + "\n";
  if (summary.warnings == 0 && summary.infos == 0) {
    detail += "点検で見つかったことはありません";
  } else {
    detail += CheckCountsText(summary.warnings, summary.infos);
  }
  detail += "\n書き込んだファイル:";
  for (const FormatOutput& o : summary.outputs) {
    if (o.format == OutputFormat::kMif) {
      for (size_t i = 0; i + 1 < o.files.size(); i += 2) {
        detail += "\n  " + o.files[i] + ", " + o.files[i + 1];
      }
      continue;
    }
    detail += std::string("\n  ") + InfoOf(o.format).label + ": ";
    for (size_t i = 0; i < o.files.size(); ++i) detail += (i ? ", " : "") + o.files[i];
  }
  detail += "\n  " + req.fude_table + kHtmlMapExtension + " (地図)";
  detail += std::string("\n  ") + kCheckReportName;
  if (summary.areas) detail += std::string("\n  ") + kAreaListName;
  if (summary.control_fit) detail += std::string("\n  ") + kResidualReportName;

  // The buttons, and what each opens when pressed.
  struct Target {
    const char* button;
    std::string path;
    const char* failure;
  };
  std::vector<Target> targets = {
      {kOpenFolderButton, summary.out_dir, "フォルダを開けません"},
      {kOpenMapButton, summary.out_dir + req.fude_table + kHtmlMapExtension, "地図を開けません"},
  };
  if (summary.warnings > 0) {
    targets.push_back({kOpenReportButton, summary.out_dir + kCheckReportName,
                       "点検結果を開けません"});
  }
  std::vector<std::string> buttons;
  for (const Target& t : targets) buttons.push_back(t.button);
  const int pressed = view_.ShowMessage("変換終了", detail, buttons);
  if (pressed < 0 || static_cast<size_t>(pressed) >= targets.size()) return;
  const Target& t = targets[static_cast<size_t>(pressed)];
  if (!view_.OpenWithSystem(t.path)) view_.ShowError(ConvError(t.path, 0, t.failure).what());
}

WindowLogic::Busy::Busy(WindowLogic* logic) : logic_(logic) {
  logic_->running_ = true;
  logic_->view_.SetRunning(true);
  logic_->view_.ProcessPendingEvents();  // show the disabled button and the bar
}

WindowLogic::Busy::~Busy() {
  logic_->running_ = false;
  logic_->view_.SetRunning(false);
}

ConversionSummary WindowLogic::RunWhileBusy(const ConversionRequest& req) {
  Busy busy(this);
  return RunOne(req, checker_.get());
}

ConversionSummary WindowLogic::RunOne(const ConversionRequest& req, Checker* checker,
                                      bool own_systems) {
  last_yield_ = std::chrono::steady_clock::now();
  last_progress_ = {};  // the first move shows at once

  ConversionContext ctx{stores_, *this, env_, files_.exe_path,
                        own_systems ? std::string() : CoordSysParams()};
  ctx.checker = checker;
  // The map beside the tables; its title names the coordinate system: the
  // list entry's text before its first comma, else the parameters as the
  // command line names them too (the zone they are, if they are one).
  const std::string coord = view_.CoordText();
  const size_t comma = coord.find(',');
  const std::string entry_name = comma != std::string::npos ? coord.substr(0, comma) : std::string();
  ctx.zone_text = !entry_name.empty() ? entry_name : ChoiceText(ctx.coordsys_params, std::nullopt);
  // The entry's name says the datum: for map XML, whose files name only
  // their zone, it decides JGD2011 or JGD2000.
  if (comma != std::string::npos) ctx.datum = DatumNamedIn(ctx.zone_text);
  // The sets of a split are each in their maps' own system, whatever zone
  // the box names; its entry still says the datum, as --datum does.
  if (own_systems) ctx.zone_text.clear();
  // The map names every input whose records the set holds: the earlier
  // conversions' included ones, then this one's.
  ctx.extra_files = [this, &req](const ExtraFileInputs& in) {
    std::vector<std::string> inputs = earlier_inputs_;
    inputs.insert(inputs.end(), in.in_paths.begin(), in.in_paths.end());
    const ExtraFileInputs all{inputs,          in.findings,           in.zone_text,
                              in.control_fit, in.coordsys_params, in.checker, in.system};
    return MapFiles(stores_, all, req.fude_table, MapChoice{});
  };
  return runner_(ctx, req);
}

void WindowLogic::cCoordPicked(int index) {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) {
    cCoordChange();
    return;
  }
  picked_entry_ = index;
  view_.SelectCoordEntry(index);  // shows the zone's name, the text's beginning
  cCoordChange();
  // Kept at once, so that the next start shows it even without a
  // conversion. A settings file that cannot be written is reported when
  // 変換 saves the settings.
  try {
    WriteCoordChoice(env_, files_.settings_path, ChosenEntry());
  } catch (const ConvError&) {
  }
}

void WindowLogic::cCoordChange() {
  const std::string text = view_.CoordText();
  // Everything after the first comma; the whole text without one.
  const size_t comma = text.find(',');
  coord_text_ = comma == std::string::npos ? text : text.substr(comma + 1);
  if (picked_entry_ &&
      Cp932ToUtf8Lossy(entries_[static_cast<size_t>(*picked_entry_)]) == text) {
    // The entry's own bytes, exactly, even where the display had to
    // replace a byte.
    coord_params_ = std::string(CoordSysParamsOf(entries_[static_cast<size_t>(*picked_entry_)]));
    coord_bad_.clear();
    chosen_entry_ = picked_entry_;
    picked_entry_.reset();
    return;
  }
  chosen_entry_.reset();
  if (Utf8ToCp932(coord_text_, &coord_params_)) {
    coord_bad_.clear();
  } else {
    coord_params_.clear();
    coord_bad_ = FirstNonCp932(coord_text_);
  }
  picked_entry_.reset();
}

std::string WindowLogic::CoordSysParams() const {
  if (!coord_bad_.empty()) {
    throw ConvError("", 0,
                    "座標系の文字「" + coord_bad_ +
                        "」は Shift_JIS (CP932) で表せないため、MIF ファイルに書けません: \"" +
                        coord_text_ + "\"");
  }
  return coord_params_;
}

void WindowLogic::ShowMessage(const std::string& text, const std::string& detail) {
  if (close_requested_) return;  // the program ends; nobody waits for it
  view_.ShowMessage(text, detail, {});
}

void WindowLogic::ShowError(const std::string& text) { view_.ShowError(text); }

void WindowLogic::ProcessEvents() {
  if ((++yield_calls_ & kYieldCheckMask) != 0) return;
  auto now = std::chrono::steady_clock::now();
  if (now - last_yield_ < kYieldInterval) return;
  view_.ProcessPendingEvents();
  last_yield_ = std::chrono::steady_clock::now();
}

void WindowLogic::ReadProgress(uint64_t done, uint64_t total) {
  auto now = std::chrono::steady_clock::now();
  if (now - last_progress_ < kProgressInterval && done < total) return;
  last_progress_ = now;
  if (total == 0) {
    view_.SetProgress(-1);  // size unknown: a busy bar
    return;
  }
  if (done > total) done = total;
  view_.SetProgress(static_cast<int>(done * kProgressMax / total));
}

}  // namespace sima2mif
