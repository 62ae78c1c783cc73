// The window's behaviour without any window toolkit, through a recording
// view: start, the file dialogs, the Convert sequence, the coordinate
// system, closing during a run, progress.
#include "ui/window_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/cp932.h"
#include "core/errors.h"
#include "mif/mif_writer.h"
#include "tests/map_xml_fixture.h"
#include "tests/recording_view.h"
#include "tests/test_util.h"
#include "tests/zip_maker.h"

namespace sima2mif {
namespace {

using Log = std::vector<std::string>;

struct Fixture {
  TempDir dir;
  RecordingView view;
  SurveyStores stores;
  std::vector<ConversionRequest> requests;
  // What each conversion does besides being recorded (default: nothing).
  std::function<ConversionSummary(const ConversionContext&)> during;
  // Declared last and therefore destroyed first, while the stores and the view it was given still
  // exist.
  std::unique_ptr<WindowLogic> logic;

  std::string Ini() const { return dir.File("sima2mif.ini"); }
  std::string Prj() const { return dir.File("sima2mif.PRJ"); }

  // Writes the list (UTF-8 lines, stored as CP932) and runs FormCreate.
  void Open(const std::string& list_utf8 = "a,1\r\n") {
    if (!list_utf8.empty()) WriteFileBytes(Prj(), Sjis(list_utf8));
    logic = std::make_unique<WindowLogic>(
        stores, Env::Default(), WindowFiles{dir.File("sima2mif"), Ini(), Prj()},
        [this](const ConversionContext& ctx, const ConversionRequest& req) {
          requests.push_back(req);
          return during ? during(ctx) : ConversionSummary{};
        },
        view);
    logic->FormCreate();
    view.log.clear();
  }
  void Convert(const std::string& in = "/in/a.sim", const std::string& out = "/out/x.mif") {
    view.fields[Field::kInName] = in;
    view.fields[Field::kOutName] = out;
    logic->Button3Click();
  }
};

// The settings file names an input file and the 図根点 table only. The output field therefore stays
// empty and the other two table names fall back to 調査後 and 筆界点. The list entries are shown whole,
// and with no 座標系 key none of them is chosen.
TEST(WindowLogicTest, StartFillsTheFieldsAndTheList) {
  Fixture f;
  WriteFileBytes(f.Ini(), Sjis("[変換前]\r\nファイル名=/d/入力.sim\r\n[変換後]\r\n"
                               "図根点テーブル名=Z\r\n"));
  f.Open("一,8, 152\r\n二,8, 97\r\n");
  EXPECT_EQ(f.view.FieldText(Field::kInName), "/d/入力.sim");
  EXPECT_EQ(f.view.FieldText(Field::kOutName), "");
  EXPECT_EQ(f.view.FieldText(Field::kFudeName), "調査後");
  EXPECT_EQ(f.view.FieldText(Field::kFTenName), "筆界点");
  EXPECT_EQ(f.view.FieldText(Field::kZTenName), "Z");
  EXPECT_EQ(f.view.coord_entries, (Log{"一,8, 152", "二,8, 97"}));
  EXPECT_EQ(f.view.coord_index, -1);
  EXPECT_EQ(f.logic->CoordSysParams(), "");
}

TEST(WindowLogicTest, AListThatCannotBeOpenedIsReportedAndTheFieldsStillFilled) {
  Fixture f;
  f.logic = std::make_unique<WindowLogic>(
      f.stores, Env::Default(), WindowFiles{"", f.Ini(), f.Prj()},
      [](const ConversionContext&, const ConversionRequest&) { return ConversionSummary{}; },
      f.view);
  f.logic->FormCreate();
  ASSERT_EQ(f.view.log.size(), 1u);
  EXPECT_EQ(f.view.log[0].rfind("error: " + f.Prj() + ": ", 0), 0u) << f.view.log[0];
  EXPECT_TRUE(f.view.coord_entries.empty());
  EXPECT_EQ(f.view.FieldText(Field::kFudeName), "調査後");
}

TEST(WindowLogicTest, FileDialogsStartAtTheLastConfirmedFile) {
  Fixture f;
  f.Open();
  f.view.fields[Field::kInName] = "/typed.sim";
  f.view.file_answers = {std::nullopt, "/a/b.sim", std::nullopt};
  f.logic->Button1Click();  // cancelled: the field stays
  EXPECT_EQ(f.view.FieldText(Field::kInName), "/typed.sim");
  f.logic->Button1Click();
  EXPECT_EQ(f.view.FieldText(Field::kInName), "/a/b.sim");
  f.logic->Button1Click();
  EXPECT_EQ(f.view.FieldText(Field::kInName), "/a/b.sim");
  f.view.file_answers = {"/o/x.mif", std::nullopt};
  f.logic->Button2Click();
  f.logic->Button2Click();
  EXPECT_EQ(f.view.FieldText(Field::kOutName), "/o/x.mif");
  EXPECT_EQ(f.view.log, (Log{"open dialog: SIMA File | ", "open dialog: SIMA File | ",
                             "open dialog: SIMA File | /a/b.sim", "save dialog:  | ",
                             "save dialog:  | /o/x.mif"}));
  // The input's dialog offers the three inputs together, each alone, and
  // every file.
  f.logic->Button1Click();
  std::vector<std::string> shown;
  for (const FileFilter& filter : f.view.filters) {
    shown.push_back(filter.name + " (" + JoinedPatterns(filter, ";") + ")");
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"SIMA・地図XML・ZIP (*.sim;*.xml;*.zip)",
                                             "SIMA (*.sim)", "地図XML (*.xml)", "ZIP (*.zip)",
                                             "すべてのファイル (*)"}));
}

TEST(WindowLogicTest, ConvertSavesTheSettingsThenRunsAndReportsTheCounts) {
  Fixture f;
  f.Open();
  std::string settings_seen;
  bool running_seen = false;
  f.during = [&](const ConversionContext&) {
    settings_seen = ReadFileBytes(f.Ini());
    running_seen = f.view.running && f.logic->Running();
    ConversionSummary s;
    s.ftens = 4;
    s.ztens = 1;
    s.fudes = 2;
    s.out_dir = "/out/";
    s.outputs = {{OutputFormat::kMif, MifFileNames("調査後", "筆界点", "図根点")}};
    return s;
  };
  f.view.fields[Field::kFudeName] = "別名";
  f.Convert("/in/入力.sim", "/out/x.mif");
  ASSERT_EQ(f.requests.size(), 1u);
  const ConversionRequest& r = f.requests[0];
  EXPECT_EQ(r.in_path, "/in/入力.sim");
  EXPECT_EQ(r.out_path, "/out/x.mif");
  // The table names are the program's, whatever the fields say.
  EXPECT_EQ(r.fude_table, "調査後");
  EXPECT_EQ(r.ften_table, "筆界点");
  EXPECT_EQ(r.zten_table, "図根点");
  EXPECT_NE(settings_seen.find(Sjis("ファイル名=/in/入力.sim\r\n")), std::string::npos);
  EXPECT_NE(settings_seen.find(Sjis("筆界テーブル名=別名\r\n")), std::string::npos);
  EXPECT_TRUE(running_seen);
  EXPECT_FALSE(f.logic->Running());
  EXPECT_EQ(f.view.log, (Log{"running", "idle",
                             "message: 変換終了 | 筆界点 4 点、図根点 1 点、筆 2 筆 → /out/\n"
                             "点検で見つかったことはありません\n"
                             "書き込んだファイル:\n"
                             "  筆界点.MIF, 筆界点.MID\n"
                             "  図根点.MIF, 図根点.MID\n"
                             "  調査後.MIF, 調査後.MID\n"
                             "  調査後.html (地図)\n"
                             "  点検結果.csv [フォルダを開く, 地図を開く]"}));
}

// A conversion into /out/ whose check pass found `warnings` and `infos`.
std::function<ConversionSummary(const ConversionContext&)> Completed(int warnings, int infos = 0,
                                                                     bool areas = false) {
  ConversionSummary s;
  s.out_dir = "/out/";
  s.outputs = {{OutputFormat::kMif, MifFileNames("調査後", "筆界点", "図根点")}};
  s.warnings = warnings;
  s.infos = infos;
  s.areas = areas;
  return [s](const ConversionContext&) { return s; };
}

TEST(WindowLogicTest, TheCompletionMessageOpensTheOutputFolderWhenAsked) {
  const struct {
    const char* name;
    int warnings;      // what the check pass found
    int pressed;       // -1: OK
    bool opens;        // what the system answers
    Log after;         // what follows the message
  } cases[] = {
      {"OK", 0, -1, true, {}},
      {"フォルダを開く", 0, 0, true, {"open: /out/"}},
      {"no file manager", 0, 0, false, {"open: /out/", "error: /out/: フォルダを開けません"}},
      {"地図を開く", 0, 1, true, {"open: /out/調査後.html"}},
      {"no viewer", 0, 1, false,
       {"open: /out/調査後.html", "error: /out/調査後.html: 地図を開けません"}},
      {"地図を開く beside 点検結果を開く", 2, 1, true, {"open: /out/調査後.html"}},
      {"点検結果を開く", 2, 2, true, {"open: /out/点検結果.csv"}},
      {"no program for the report", 1, 2, false,
       {"open: /out/点検結果.csv", "error: /out/点検結果.csv: 点検結果を開けません"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.Open();
    f.during = Completed(c.warnings);
    f.view.message_answers = {c.pressed};
    f.view.open_result = c.opens;
    f.Convert();
    ASSERT_GE(f.view.log.size(), 3u);
    EXPECT_EQ(Log(f.view.log.begin() + 3, f.view.log.end()), c.after);
  }
}

TEST(WindowLogicTest, TheCompletionMessageGivesTheCheckCountsAndTheReportFiles) {
  const std::string head =
      "message: 変換終了 | 筆界点 0 点、図根点 0 点、筆 0 筆 → /out/\n";
  const std::string files =
      "書き込んだファイル:\n"
      "  筆界点.MIF, 筆界点.MID\n"
      "  図根点.MIF, 図根点.MID\n"
      "  調査後.MIF, 調査後.MID\n"
      "  調査後.html (地図)\n"
      "  点検結果.csv";
  const struct {
    const char* name;
    int warnings, infos;
    bool areas;
    std::string message;
  } cases[] = {
      {"nothing found", 0, 0, false,
       head + "点検で見つかったことはありません\n" + files + " [フォルダを開く, 地図を開く]"},
      {"information only", 0, 3, false,
       head + "点検: 警告 0 件、情報 3 件\n" + files + " [フォルダを開く, 地図を開く]"},
      {"warnings", 2, 0, false,
       head + "点検: 警告 2 件、情報 0 件\n" + files +
           " [フォルダを開く, 地図を開く, 点検結果を開く]"},
      {"areas computed", 12, 1, true,
       head + "点検: 警告 12 件、情報 1 件\n" + files +
           "\n  筆面積.csv [フォルダを開く, 地図を開く, 点検結果を開く]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.Open();
    f.during = Completed(c.warnings, c.infos, c.areas);
    f.Convert();
    EXPECT_EQ(f.view.log, (Log{"running", "idle", c.message}));
  }
}

TEST(WindowLogicTest, FailuresAreErrorBoxesAndLeaveTheWindowReady) {
  const struct {
    const char* name;
    std::string in, out;
    std::function<ConversionSummary(const ConversionContext&)> during;
    size_t runs;
    std::string error;  // how the one error box begins
  } cases[] = {
      {"input error", "/in/x.sim", "/out/",
       [](const ConversionContext&) -> ConversionSummary {
         throw ConvError("/in/x.sim", 10, "点番号が数値ではありません");
       },
       1, "/in/x.sim:10: 点番号が数値ではありません"},
      {"memory", "/in/x.sim", "/out/",
       [](const ConversionContext&) -> ConversionSummary { throw std::bad_alloc(); }, 1,
       "/in/x.sim: メモリが足りません (ほかのプログラムを閉じるか、入力を分けて変換してください)"},
      {"output empty", "/in/x.sim", "", nullptr, 0, "「出力ファイル」が空です"},
      {"output without folder", "/in/x.sim", "x.mif", nullptr, 0,
       "「出力ファイル」にフォルダが含まれていません: \"x.mif\""},
      {"field CP932 cannot hold", "/in/Æ.sim", "/out/", nullptr, 0,
       "「入力ファイル」の文字「Æ」は Shift_JIS (CP932) で表せません"},
      {"line break in a field", "/in/a\nb.sim", "/out/", nullptr, 0,
       "「入力ファイル」に改行が含まれています"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.Open();
    f.during = c.during;
    f.Convert(c.in, c.out);
    EXPECT_EQ(f.requests.size(), c.runs);
    ASSERT_FALSE(f.view.log.empty());
    const std::string& last = f.view.log.back();
    EXPECT_EQ(last.rfind("error: " + c.error, 0), 0u) << last;
    for (const std::string& line : f.view.log) EXPECT_EQ(line.rfind("message:", 0), std::string::npos);
    EXPECT_FALSE(f.view.running);
    EXPECT_FALSE(f.logic->Running());
  }
}

TEST(WindowLogicTest, TheCoordinateSystemComesFromThePickOrTheTypedText) {
  const std::string list = "第IX系,8, 152, 7, 139.833333333333, 36\r\n"
                           "カンマなし 8 152\r\n"
                           "a, b ,c,, \r\n";
  const struct {
    const char* name;
    int pick;  // -1: type `typed`
    std::string typed;
    std::string params;  // CP932 bytes
  } cases[] = {
      {"entry", 0, "", "8, 152, 7, 139.833333333333, 36"},
      {"no comma", 1, "", Sjis("カンマなし 8 152")},
      {"several commas, blanks kept", 2, "", " b ,c,, "},
      {"typed", -1, "x, 8,97", " 8,97"},
      {"typed, no comma", -1, "abc", "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.Open(list);
    if (c.pick >= 0) {
      f.view.PickCoord(c.pick);
      f.logic->cCoordPicked(c.pick);
    } else {
      f.view.TypeCoord(c.typed);
      f.logic->cCoordChange();
    }
    EXPECT_EQ(f.logic->CoordSysParams(), c.params);
    std::string seen;
    f.during = [&](const ConversionContext& ctx) {
      seen = ctx.coordsys_params;
      return ConversionSummary{};
    };
    f.Convert();
    EXPECT_EQ(seen, c.params);
  }
}

TEST(WindowLogicTest, APickedEntryPassesItsOwnBytes) {
  // 0x85 0x40 is no CP932 character: shown as \x85@, passed on unchanged.
  Fixture f;
  WriteFileBytes(f.Prj(), "bad,8,\x85\x40\r\n");
  // The empty text keeps Open from writing over the raw list above.
  f.Open("");
  f.view.PickCoord(0);
  f.logic->cCoordPicked(0);
  // Making the parameters from the shown text would give the characters of "\x85@" spelled out,
  // not the two bytes of the file. The picked entry must therefore be traced back to its stored
  // line.
  EXPECT_EQ(f.logic->CoordSysParams(), "8,\x85\x40");
}

// CoordSysParams throws when asked directly, while a click turns the same failure into an error
// box. The conversion is never called.
TEST(WindowLogicTest, ACoordinateTextCp932CannotHoldStopsTheConversion) {
  Fixture f;
  f.Open();
  f.view.TypeCoord("x,8, €");
  f.logic->cCoordChange();
  EXPECT_THROW(f.logic->CoordSysParams(), ConvError);
  f.Convert();
  EXPECT_TRUE(f.requests.empty());
  // One entry only: the text is refused before the view is told "running", so there is no "idle"
  // either.
  ASSERT_EQ(f.view.log.size(), 1u);
  EXPECT_NE(f.view.log[0].find("座標系の文字「€」"), std::string::npos) << f.view.log[0];
}

// While idle, CloseQuery agrees at once. During a run it refuses but remembers the wish, and the
// window closes by itself when the run has ended.
TEST(WindowLogicTest, CloseDuringARunClosesAfterItWithoutTheCompletionMessage) {
  Fixture f;
  f.Open();
  EXPECT_TRUE(f.logic->CloseQuery());
  bool refused = false;
  f.during = [&](const ConversionContext& ctx) {
    refused = !f.logic->CloseQuery();
    // Logs nothing once a close is waiting; otherwise a message would stand between "running" and
    // "idle" below.
    ctx.ui.ShowMessage("途中の知らせ", "");  // nobody waits for it either
    return ConversionSummary{};
  };
  f.Convert();
  EXPECT_TRUE(refused);
  // The "close" after "idle" comes from the refused CloseQuery, since Button4 has not been clicked
  // yet. The completion message is missing because the window is about to go.
  EXPECT_EQ(f.view.log, (Log{"running", "idle", "close"}));
  f.logic->Button4Click();
  EXPECT_EQ(f.view.log.back(), "close");
}

TEST(WindowLogicTest, OneRunAtATime) {
  Fixture f;
  f.Open();
  f.during = [&](const ConversionContext&) {
    // A click that was not ignored would start a second run, which would call this function again
    // and so on without end.
    f.logic->Button3Click();  // a click that reached the window mid-run
    return ConversionSummary{};
  };
  f.Convert();
  EXPECT_EQ(f.requests.size(), 1u);
}

TEST(WindowLogicTest, ProgressIsInThousandthsAndTheEndAlwaysShows) {
  // Only moves that show whatever the clock says: the first of a run, the
  // end, and a size that is not known.
  Fixture f;
  f.Open();
  f.during = [&](const ConversionContext& ctx) {
    // 50 of 200 is a quarter, shown as 250 thousandths. The next call, 300 of 200, is held at 1000
    // and does not become 1500. A total of 0 allows no division and is shown as -1.
    ctx.ui.ReadProgress(50, 200);
    ctx.ui.ReadProgress(300, 200);  // past the end: the end
    ctx.ui.ReadProgress(0, 0);      // a busy bar
    return ConversionSummary{};
  };
  f.Convert();
  EXPECT_EQ(f.view.progress, (std::vector<int>{250, 1000, -1}));
}

// Adds one parcel and two points to the stores, as a read of a small file.
ConversionSummary AddAnArea(const ConversionContext& ctx) {
  ctx.stores.fude.AddFude("F");
  ctx.stores.zten.AddZTen({}, "Z");
  TFTenRec b;
  // A record holds its name as a place and a length in the store's pool. The name therefore goes
  // into the pool first, which fills in both values, and the record is added after that.
  ctx.stores.ften.Pool().PoolAppend("B", &b.NameOfs, &b.NameLen);
  ctx.stores.ften.AddFTen(b);
  return ConversionSummary{};
}

// Each conversion adds one parcel, so the counts show what became of the first one. 含める: the
// second run starts with 1 and ends with 2. 含めない: the stores are emptied, so it starts with 0 and
// ends with 1. キャンセル: no second run, and the first parcel stays.
TEST(WindowLogicTest, EarlierRecordsAreIncludedOrDroppedOnlyAsAnswered) {
  const struct {
    const char* name;
    int answer;
    size_t runs;          // conversions run in all
    int32_t parcels_seen;  // parcels in the stores as the second run starts
    int32_t parcels_after;
  } cases[] = {
      {"含める", 0, 2, 1, 2},
      {"含めない", 1, 2, 0, 1},
      {"キャンセル", 2, 1, -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.Open();
    // Keeps -1 if no second run starts, which the キャンセル row expects.
    int32_t seen = -1;
    f.during = [&](const ConversionContext& ctx) {
      // The request is recorded before this runs, so a size of 2 means the second run. The parcels
      // are counted before AddAnArea adds this run's own.
      if (!f.requests.empty() && f.requests.size() == 2) seen = ctx.stores.fude.FudeCount();
      return AddAnArea(ctx);
    };
    f.Convert("/in/a.sim");
    // The first conversion of the program run asks nothing.
    ASSERT_EQ(f.view.log.size(), 3u);
    // The message is the third entry, after "running" and "idle"; a question would have made a
    // fourth.
    EXPECT_EQ(f.view.log[2].rfind("message: 変換終了 | ", 0), 0u);
    f.view.log.clear();
    // Saved for the キャンセル row, which must leave the file byte for byte as the first run wrote it.
    // The second run would have saved another input path.
    const std::string settings = ReadFileBytes(f.Ini());
    f.view.ask_answers = {c.answer};
    f.Convert("/in/b.sim");
    ASSERT_FALSE(f.view.log.empty());
    // The question comes before the run starts, so it is the first entry. Its 2 points are one
    // from each point store, added by AddAnArea.
    EXPECT_EQ(f.view.log[0],
              "ask: 前回までに変換した 1 筆・2 点が残っています。\n"
              "前回までの入力ファイル:\n  /in/a.sim\n"
              "今回の入力ファイル:\n  /in/b.sim\n"
              "今回の結果に含めますか？ [含める, 含めない, キャンセル]");
    EXPECT_EQ(f.requests.size(), c.runs);
    EXPECT_EQ(seen, c.parcels_seen);
    EXPECT_EQ(f.stores.fude.FudeCount(), c.parcels_after);
    if (c.runs == 1) {
      // キャンセル: nothing else happens, the settings stay as they were.
      EXPECT_EQ(f.view.log.size(), 1u);
      EXPECT_EQ(ReadFileBytes(f.Ini()), settings);
    }
  }
}

TEST(WindowLogicTest, TheMergeQuestionNamesTheInputsWhoseRecordsTheStoresHold) {
  Fixture f;
  f.Open();
  f.during = AddAnArea;
  auto question = [&] {
    for (const std::string& line : f.view.log) {
      if (line.rfind("ask: ", 0) == 0) return line.substr(5, line.find(" [含める") - 5);
    }
    return std::string("<no question>");
  };
  // 含める each time: the list grows, five files named at most.
  const char* inputs[] = {"/in/1.sim", "/in/2.sim", "/in/3.sim", "/in/4.sim", "/in/5.sim",
                          "/in/6.sim"};
  for (const char* in : inputs) {
    f.view.ask_answers = {0};
    f.Convert(in);
  }
  f.view.log.clear();
  f.view.ask_answers = {2};  // キャンセル
  f.Convert("/in/2.sim");
  EXPECT_EQ(question(),
            "前回までに変換した 6 筆・12 点が残っています。\n"
            "前回までの入力ファイル:\n  /in/1.sim\n  /in/2.sim\n  /in/3.sim\n  /in/4.sim\n"
            "  /in/5.sim\n  ほか 1 ファイル\n"
            "今回の入力ファイル:\n  /in/2.sim\n"
            "(同じファイルです。含めると、その点と筆が二重になります。)\n"
            "今回の結果に含めますか？");

  // 含めない empties the stores and the list: only the new file is named.
  f.view.ask_answers = {1};
  f.Convert("/in/7.sim");
  f.view.log.clear();
  f.view.ask_answers = {2};
  f.Convert("/in/8.sim");
  EXPECT_EQ(question(),
            "前回までに変換した 1 筆・2 点が残っています。\n"
            "前回までの入力ファイル:\n  /in/7.sim\n"
            "今回の入力ファイル:\n  /in/8.sim\n"
            "今回の結果に含めますか？");

  // A run that failed after reading leaves the stores as they were, and
  // is not named; nor is one that added nothing.
  f.during = [](const ConversionContext& ctx) -> ConversionSummary {
    AddAnArea(ctx);
    throw ConvError("/out/x.mif", 0, "書き込めません");
  };
  f.view.ask_answers = {0};
  f.Convert("/in/9.sim");
  f.during = [](const ConversionContext&) { return ConversionSummary{}; };
  f.view.ask_answers = {0};
  f.Convert("/in/empty.sim");
  f.view.log.clear();
  f.view.ask_answers = {2};
  f.Convert("/in/10.sim");
  EXPECT_EQ(question(),
            "前回までに変換した 1 筆・2 点が残っています。\n"
            "前回までの入力ファイル:\n  /in/7.sim\n"
            "今回の入力ファイル:\n  /in/10.sim\n"
            "今回の結果に含めますか？");
}

TEST(WindowLogicTest, TheChosenZoneIsKeptAndRestoredWhileTheListHoldsIt) {
  const std::string list = "第IX系,8, 152, 7, 139.833333333333, 36\r\n"
                           "第X系,8, 152, 7, 140.833333333333, 40\r\n";
  Fixture f;
  f.Open(list);
  f.view.PickCoord(1);
  f.logic->cCoordPicked(1);
  // Kept at once, beside nothing else.
  EXPECT_EQ(ReadFileBytes(f.Ini()),
            Sjis("[変換後]\r\n座標系=第X系,8, 152, 7, 140.833333333333, 40\r\n"));

  const struct {
    const char* name;
    std::string list;
    int index;
    std::string params;
    std::string saved = "第X系,8, 152, 7, 140.833333333333, 40";
  } cases[] = {
      {"still in the list", list, 1, "8, 152, 7, 140.833333333333, 40"},
      {"moved in the list", "新,1\r\n" + list, 2, "8, 152, 7, 140.833333333333, 40"},
      {"no longer in the list", "第IX系,8, 152, 7, 139.833333333333, 36\r\n", -1, ""},
      // Renamed: the first entry of the same parameters.
      {"renamed in the list",
       "第IX系,8, 152, 7, 139.833333333333, 36\r\n第X系 (JGD2011),8, 152, 7, 140.833333333333, 40\r\n"
       "第X系 (JGD2000),8, 152, 7, 140.833333333333, 40\r\n",
       1, "8, 152, 7, 140.833333333333, 40", "第X系 (JGD2011),8, 152, 7, 140.833333333333, 40"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture g;
    WriteFileBytes(g.Ini(), ReadFileBytes(f.Ini()));
    g.Open(c.list);
    EXPECT_EQ(g.view.coord_index, c.index);
    EXPECT_EQ(g.logic->CoordSysParams(), c.params);
    EXPECT_TRUE(g.view.log.empty());
    // What 変換 saves: the restored entry, or nothing any more.
    g.Convert();
    EXPECT_NE(ReadFileBytes(g.Ini()).find(Sjis("\r\n座標系=" + (c.index < 0 ? std::string() : c.saved) + "\r\n")),
              std::string::npos)
        << ReadFileBytes(g.Ini());
  }
}

// The typed text differs from the picked entry in its last digit alone, 35 for 36. That is enough
// for it to count as typed, and typed text is not kept for the next start.
TEST(WindowLogicTest, TypingAfterAPickForgetsTheKeptZone) {
  Fixture f;
  f.Open("第IX系,8, 152, 7, 139.833333333333, 36\r\n");
  f.view.PickCoord(0);
  f.logic->cCoordPicked(0);
  f.view.TypeCoord("第IX系,8, 152, 7, 139.833333333333, 35");
  f.logic->cCoordChange();
  f.Convert();
  // The pick had already written the key, and the conversion now saves it empty. The old entry
  // would otherwise come back at the next start, although it is still in the list.
  EXPECT_NE(ReadFileBytes(f.Ini()).find(Sjis("\r\n座標系=\r\n")), std::string::npos);
  Fixture g;
  WriteFileBytes(g.Ini(), ReadFileBytes(f.Ini()));
  g.Open("第IX系,8, 152, 7, 139.833333333333, 36\r\n");
  EXPECT_EQ(g.view.coord_index, -1);
  EXPECT_EQ(g.logic->CoordSysParams(), "");
}

// The three check boxes: restored from the settings file, turned over by
// the user, asked of the conversion as they are then, and kept.
TEST(WindowLogicTest, TheCheckBoxesAreRestoredSavedAndPassedToTheConversion) {
  const struct {
    const char* name;
    std::string settings;    // [変換後] lines of the file at start
    bool area, elev, outside;  // the boxes after FormCreate
  } cases[] = {
      {"no keys", "", false, false, false},
      {"area", "地積を計算する=1\r\n", true, false, false},
      {"elevation", "標高を書き込む=1\r\n", false, true, false},
      {"outside", "地区外・別図の筆も含める=1\r\n", false, false, true},
      {"all", "地積を計算する=1\r\n標高を書き込む=1\r\n地区外・別図の筆も含める=1\r\n", true, true, true},
      {"all unchecked", "地積を計算する=0\r\n標高を書き込む=0\r\n地区外・別図の筆も含める=0\r\n", false, false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    WriteFileBytes(f.Ini(), Sjis("[変換後]\r\n" + c.settings));
    // Each box starts the other way round, so that FormCreate must set it.
    f.view.options = {{Option::kComputeArea, !c.area},
                      {Option::kWriteElevation, !c.elev},
                      {Option::kIncludeOutside, !c.outside}};
    f.Open();
    EXPECT_EQ(f.view.OptionChecked(Option::kComputeArea), c.area);
    EXPECT_EQ(f.view.OptionChecked(Option::kWriteElevation), c.elev);
    EXPECT_EQ(f.view.OptionChecked(Option::kIncludeOutside), c.outside);

    // The user turns them over and converts: the conversion is asked for
    // what the boxes say then, and the file keeps it.
    f.view.options[Option::kComputeArea] = !c.area;
    f.view.options[Option::kWriteElevation] = !c.elev;
    f.view.options[Option::kIncludeOutside] = !c.outside;
    f.Convert();
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0].options.areas, !c.area);
    EXPECT_EQ(f.requests[0].options.elevations, !c.elev);
    EXPECT_EQ(f.requests[0].options.include_outside, !c.outside);
    EXPECT_FALSE(f.requests[0].options.check_only);
    Fixture g;
    WriteFileBytes(g.Ini(), ReadFileBytes(f.Ini()));
    g.Open();
    EXPECT_EQ(g.view.OptionChecked(Option::kComputeArea), !c.area);
    EXPECT_EQ(g.view.OptionChecked(Option::kWriteElevation), !c.elev);
    EXPECT_EQ(g.view.OptionChecked(Option::kIncludeOutside), !c.outside);
  }
  // A file without the keys keeps none until a box is checked.
  Fixture f;
  f.Open();
  f.Convert();
  const std::string ini = ReadFileBytes(f.Ini());
  for (const char* key : {"地積を計算する", "標高を書き込む", "地区外・別図の筆も含める"}) {
    EXPECT_EQ(ini.find(Sjis(key)), std::string::npos) << key;
  }
}

// The entry's name says the datum of a map XML, whose files name only
// their zone; typed parameters say none.
TEST(WindowLogicTest, TheChosenEntryNamesTheDatum) {
  const std::string list = "第IX系 (JGD2011),8, 152, 7, 139.833333333333, 36\r\n"
                           "第IX系 (JGD2000),8, 152, 7, 139.833333333333, 36\r\n"
                           "第IX系 (JGD2011/JGD2000),8, 152, 7, 139.833333333333, 36\r\n"
                           "第IX系 (旧日本測地系 Tokyo),8, 97, 7, 139.833333333333, 36\r\n";
  const struct {
    int pick;  // -1: typed
    std::optional<ZoneDatum> datum;
  } cases[] = {{0, ZoneDatum::kJgd2011}, {1, ZoneDatum::kJgd2000}, {2, std::nullopt},
               {3, ZoneDatum::kTokyo},   {-1, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pick);
    Fixture f;
    f.Open(list);
    if (c.pick >= 0) {
      f.view.PickCoord(c.pick);
      f.logic->cCoordPicked(c.pick);
    } else {
      f.view.TypeCoord("8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0 JGD2000");
      f.logic->cCoordChange();
    }
    std::optional<ZoneDatum> seen = ZoneDatum::kTokyo;
    bool ran = false;
    f.during = [&](const ConversionContext& ctx) {
      seen = ctx.datum;
      ran = true;
      return ConversionSummary{};
    };
    f.Convert();
    ASSERT_TRUE(ran);
    EXPECT_EQ(seen, c.datum);
  }
}

// The program's own conversions, one after the other as a user makes
// them: records of another system are never merged, an input of several
// systems is refused before anything is written, and the check report of
// a merged set covers every input whose records it holds.
TEST(WindowLogicTest, OneSetOneSystemAndOneReportOfEveryInput) {
  Fixture f;
  WriteFileBytes(f.dir.File("z2.xml"),
                 MapXmlFixture("公共座標2系").SquareParcel("A", "1", 0, 0, 10, 10).Xml());
  WriteFileBytes(f.dir.File("z9.xml"),
                 MapXmlFixture("公共座標9系").SquareParcel("A", "2", 0, 0, 10, 10).Xml());
  WriteFileBytes(f.dir.File("both.zip"), MakeZip({{"z2.xml", ReadFileBytes(f.dir.File("z2.xml"))},
                                                  {"z9.xml", ReadFileBytes(f.dir.File("z9.xml"))}}));
  f.during = [&f](const ConversionContext& ctx) { return ConvertOne(ctx, f.requests.back()); };
  f.Open();
  const std::string out = f.dir.File("out/x.mif");
  std::filesystem::create_directories(f.dir.File("out"));
  f.Convert(f.dir.File("z2.xml"), out);
  ASSERT_EQ(f.view.log.size(), 3u) << f.view.log.back();
  const auto written = SnapshotDir(f.dir.File("out"));

  // Another zone: the question says why the records cannot be included;
  // キャンセル leaves everything, 含めずに変換 converts the file alone.
  const std::string refusal =
      "ask: 前回までに変換した 1 筆・0 点は、座標系が違うため今回の結果に含められません。\n"
      "座標系の違う記録は一組のテーブルにできません: " + f.dir.File("z2.xml") + " は公共座標2系 (平面直角座標系 第II系)、" +
      f.dir.File("z9.xml") + " は公共座標9系 (平面直角座標系 第IX系)です。\n"
      "前回までの入力ファイル:\n  " + f.dir.File("z2.xml") + "\n"
      "今回の入力ファイル:\n  " + f.dir.File("z9.xml") + "\n"
      "含めずに変換しますか？ [含めずに変換, キャンセル]";
  f.view.log.clear();
  f.view.ask_answers = {1};
  f.Convert(f.dir.File("z9.xml"), out);
  EXPECT_EQ(f.view.log, (Log{refusal}));
  EXPECT_EQ(SnapshotDir(f.dir.File("out")), written);
  EXPECT_EQ(f.stores.fude.FudeCount(), 1);
  f.view.log.clear();
  f.view.ask_answers = {0};
  f.Convert(f.dir.File("z9.xml"), out);
  ASSERT_EQ(f.view.log.size(), 4u) << f.view.log.back();
  EXPECT_EQ(f.view.log[0], refusal);
  EXPECT_EQ(f.stores.fude.FudeCount(), 1);
  EXPECT_NE(ReadFileBytes(f.dir.File("out/調査後.MIF")).find("139.833333333333"), std::string::npos);

  // An input of two zones makes no set: only a set per system is offered,
  // and キャンセル leaves the folder and the stores as they were.
  const auto before = SnapshotDir(f.dir.File("out"));
  f.view.log.clear();
  f.view.ask_answers = {1};
  f.Convert(f.dir.File("both.zip"), out);
  ASSERT_EQ(f.view.log.size(), 1u);
  EXPECT_EQ(f.view.log[0].rfind("ask: 座標系の違う地図XMLは一組のテーブルにできません: " +
                                    f.dir.File("both.zip") + "/z2.xml は公共座標2系 (平面直角座標系 第II系)、",
                                0),
            0u)
      << f.view.log[0];
  EXPECT_EQ(f.view.log[0].find("--"), std::string::npos) << f.view.log[0];
  EXPECT_EQ(SnapshotDir(f.dir.File("out")), before);
  EXPECT_EQ(f.stores.fude.FudeCount(), 1);

  // SIMA files without a system of their own join the set: its report
  // holds the findings of every input whose records it holds.
  for (const char* name : {"d1.sim", "d2.sim"}) {
    WriteFileBytes(f.dir.File(name), Sjis("A01,5,P5,3.000,3.000,,\r\nA01,6,P6,3.000,3.000,,\r\n"));
  }
  f.view.ask_answers = {0};
  f.Convert(f.dir.File("d1.sim"), out);
  f.view.log.clear();
  f.view.ask_answers = {0};
  f.Convert(f.dir.File("d2.sim"), out);
  ASSERT_EQ(f.view.log.size(), 4u) << f.view.log.back();
  EXPECT_NE(f.view.log[3].find("筆界点 0 点、図根点 4 点、筆 1 筆"), std::string::npos) << f.view.log[3];
  EXPECT_NE(f.view.log[3].find("\n点検: 警告 2 件、"), std::string::npos) << f.view.log[3];
  std::string report;
  ASSERT_TRUE(Cp932ToUtf8(ReadFileBytes(f.dir.File("out/点検結果.csv")), &report));
  for (const char* name : {"d1.sim", "d2.sim"}) {
    EXPECT_NE(report.find(f.dir.File(name) + "\",2,1,"), std::string::npos) << name << "\n" << report;
  }
  EXPECT_NE(ReadFileBytes(f.dir.File("out/図根点.MIF")).find("139.833333333333"), std::string::npos);
}

// An input of several systems: a set per system, each into a folder of its
// own below the output folder as the command line's batch names them,
// each a conversion of its own; a set that fails leaves nothing and the
// others stand; the stores hold nothing afterwards.
TEST(WindowLogicTest, AnInputOfSeveralSystemsConvertsASetPerSystemWhenAsked) {
  Fixture f;
  const std::string local = MapXmlFixture("任意座標系").MapName("乙図").SquareParcel("A", "3", 0, 0, 10, 10).Xml();
  std::string broken = MapXmlFixture("任意座標系").MapName("甲図").SquareParcel("A", "4", 0, 0, 10, 10).Xml();
  broken.resize(broken.size() - 40);  // the document ends early
  WriteFileBytes(f.dir.File("town.zip"),
                 MakeZip({{"a2.xml", MapXmlFixture("公共座標2系").SquareParcel("A", "1", 0, 0, 10, 10).Xml()},
                          {"b9.xml", MapXmlFixture("公共座標9系")
                                         .SquareParcel("A", "2", 0, 0, 10, 10)
                                         .SquareParcel("B", "2-1", 0, 10, 10, 20)
                                         .Xml()},
                          {"c.xml", broken},
                          {"d.xml", local}}));
  WriteFileBytes(f.dir.File("b.sim"), Sjis("A01,1,P1,0.000,0.000,,\r\n"));
  f.during = [&f](const ConversionContext& ctx) { return ConvertOne(ctx, f.requests.back()); };
  f.Open();
  const std::string out = f.dir.File("out/x.mif");
  f.Convert(f.dir.File("b.sim"), out);  // a set in the output folder itself
  const auto sima_set = SnapshotDir(f.dir.File("out"));

  f.view.log.clear();
  f.requests.clear();
  f.view.ask_answers = {0};
  f.Convert(f.dir.File("town.zip"), out);
  const std::string sep(1, PreferredSeparator());
  const std::string out_dir = DirectoryPart(out);
  ASSERT_EQ(f.view.log.size(), 4u) << f.view.log.back();
  EXPECT_EQ(f.view.log[0],
            "ask: 座標系の違う地図XMLは一組のテーブルにできません: " + f.dir.File("town.zip") +
                "/a2.xml は公共座標2系 (平面直角座標系 第II系)、" + f.dir.File("town.zip") +
                "/b9.xml は公共座標9系 (平面直角座標系 第IX系)です。\n"
                "座標系ごとに、出力先のフォルダ " + out_dir + " の下の次のフォルダへ分けて変換できます (4 組):\n"
                "  公共座標2系" + sep + "\n  公共座標9系" + sep + "\n  任意座標系" + sep + "甲図" + sep +
                "\n  任意座標系" + sep + "乙図" + sep + "\n"
                "前回までに変換した 0 筆・1 点は、どの組にも含めません。\n"
                "座標系ごとに分けて変換しますか？ [系ごとに分けて変換, キャンセル]");
  // One run for the four sets, then one report.
  EXPECT_EQ(f.view.log[1], "running");
  EXPECT_EQ(f.view.log[2], "idle");
  const std::string& report = f.view.log[3];
  EXPECT_EQ(report.rfind("message: 変換終了 (変換できなかった組があります) | 公共座標2系" + sep +
                             ": 筆界点 0 点、図根点 0 点、筆 1 筆、図郭 0 枚 → " + out_dir + "公共座標2系" + sep +
                             " (点検: 警告 ",
                         0),
            0u)
      << report;
  EXPECT_NE(report.find("\n公共座標9系" + sep + ": 筆界点 0 点、図根点 0 点、筆 2 筆、"), std::string::npos) << report;
  EXPECT_NE(report.find("\n任意座標系" + sep + "甲図" + sep + ": 失敗: " + f.dir.File("town.zip") + "/c.xml:"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("\n任意座標系" + sep + "乙図" + sep + ": 筆界点 0 点、図根点 0 点、筆 1 筆、"), std::string::npos)
      << report;
  EXPECT_NE(report.find("\n合計 4 組: 成功 3 組、失敗 1 組、点検: 警告 "), std::string::npos) << report;
  EXPECT_NE(report.find(" [フォルダを開く]"), std::string::npos) << report;
  // Each set the documents of its system, in the system's folder.
  ASSERT_EQ(f.requests.size(), 4u);
  EXPECT_EQ(f.requests[1].options.only_maps, (std::vector<std::string>{f.dir.File("town.zip") + "/b9.xml"}));
  EXPECT_EQ(f.requests[1].out_path, out_dir + "公共座標9系" + sep + "x.mif");
  // Each told where the other sets' maps of a zone lie, for the check of
  // where its maps lie (a map declared in its neighbours' zone lands in a
  // set alone).
  ASSERT_EQ(f.requests[1].options.neighbour_maps.size(), 1u);
  EXPECT_EQ(f.requests[1].options.neighbour_maps[0].name, f.dir.File("town.zip") + "/a2.xml");
  EXPECT_EQ(f.requests[1].options.neighbour_maps[0].zone, 2);
  const struct {
    std::string folder;
    size_t parcels;  // lines of 調査後.MID
    const char* header;
  } sets[] = {
      {"out/公共座標2系", 1, " 131, 33,"},
      {"out/公共座標9系", 2, " 139.833333333333, 36,"},
      {"out/任意座標系/乙図", 1, "NonEarth"},
  };
  for (const auto& set : sets) {
    SCOPED_TRACE(set.folder);
    const std::string mid = ReadFileBytes(f.dir.File(set.folder + "/調査後.MID"));
    EXPECT_EQ(static_cast<size_t>(std::count(mid.begin(), mid.end(), '\n')), set.parcels);
    EXPECT_NE(ReadFileBytes(f.dir.File(set.folder + "/調査後.MIF")).find(set.header), std::string::npos);
    // Its report covers its own documents alone.
    const std::string csv = ReadFileBytes(f.dir.File(set.folder + "/点検結果.csv"));
    EXPECT_EQ(csv.find("b.sim"), std::string::npos);
  }
  EXPECT_EQ(SnapshotDir(f.dir.File("out/任意座標系")).count("甲図"), 0u);  // the failed set's folder is gone
  // The folder's own set stays as it was.
  for (const auto& [name, bytes] : sima_set) EXPECT_EQ(ReadFileBytes(f.dir.File("out/" + name)), bytes) << name;
  // Nothing is held for a next conversion: it asks nothing.
  EXPECT_FALSE(f.stores.HasRecords());
  f.view.log.clear();
  f.Convert(f.dir.File("b.sim"), out);
  ASSERT_EQ(f.view.log.size(), 3u) << f.view.log[0];
  EXPECT_EQ(f.view.log[0], "running");

  // Every set failed: an error box, and 'フォルダを開く' is nothing to offer.
  Fixture g;
  g.Open();
  g.during = [](const ConversionContext&) -> ConversionSummary { throw ConvError("/in/t.zip", 0, "読めません"); };
  WriteFileBytes(g.dir.File("t.zip"), ReadFileBytes(f.dir.File("town.zip")));
  g.view.ask_answers = {0};
  g.Convert(g.dir.File("t.zip"), "/out/x.mif");
  ASSERT_EQ(g.view.log.size(), 4u);
  EXPECT_EQ(g.view.log[3].rfind("error: 座標系ごとの変換はどの組もできませんでした。\n公共座標2系" + sep + ": 失敗: /in/t.zip: 読めません\n", 0),
            0u)
      << g.view.log[3];
  EXPECT_NE(g.view.log[3].find("\n合計 4 組: 成功 0 組、失敗 4 組、"), std::string::npos) << g.view.log[3];

  // The window closed during the first set: no other set begins, and the
  // window closes without a report.
  Fixture h;
  h.Open();
  h.during = [&h](const ConversionContext&) {
    EXPECT_FALSE(h.logic->CloseQuery());
    return ConversionSummary{};
  };
  WriteFileBytes(h.dir.File("t.zip"), ReadFileBytes(f.dir.File("town.zip")));
  h.view.ask_answers = {0};
  h.Convert(h.dir.File("t.zip"), "/out/x.mif");
  EXPECT_EQ(h.requests.size(), 1u);
  ASSERT_EQ(h.view.log.size(), 4u);
  EXPECT_EQ(Log(h.view.log.begin() + 1, h.view.log.end()), (Log{"running", "idle", "close"}));
}

// The sets of a split are each in their maps' own system: of the entry
// chosen in the 座標系 box (a zone the other sets do not have, as a
// user's SIMA work leaves it), only its datum is used.
TEST(WindowLogicTest, TheSetsOfASplitTakeOnlyTheDatumOfTheChosenEntry) {
  Fixture f;
  WriteFileBytes(f.dir.File("town.zip"),
                 MakeZip({{"a2.xml", MapXmlFixture("公共座標2系").SquareParcel("A", "1", 0, 0, 10, 10).Xml()},
                          {"b9.xml", MapXmlFixture("公共座標9系").SquareParcel("A", "2", 0, 0, 10, 10).Xml()},
                          {"c.xml", MapXmlFixture("任意座標系").SquareParcel("A", "3", 0, 0, 10, 10).Xml()}}));
  std::vector<std::pair<std::string, std::optional<ZoneDatum>>> seen;  // params, datum
  f.during = [&](const ConversionContext& ctx) {
    seen.emplace_back(ctx.coordsys_params, ctx.datum);
    return ConvertOne(ctx, f.requests.back());
  };
  f.Open("平面直角座標系 第IX系 (JGD2011),8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0\r\n");
  f.logic->cCoordPicked(0);
  f.view.ask_answers = {0};
  f.Convert(f.dir.File("town.zip"), f.dir.File("out/x.mif"));
  ASSERT_EQ(f.view.log.size(), 4u) << f.view.log.back();
  EXPECT_NE(f.view.log[0].find("\n各組は地図XMLの座標系で、「座標系」の測地系 (JGD2011) で書きます。\n"),
            std::string::npos)
      << f.view.log[0];
  EXPECT_NE(f.view.log[3].find("合計 3 組: 成功 3 組、失敗 0 組"), std::string::npos) << f.view.log[3];
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& [params, datum] : seen) {
    EXPECT_EQ(params, "");
    EXPECT_EQ(datum, ZoneDatum::kJgd2011);
  }
  const std::string sep(1, PreferredSeparator());
  EXPECT_NE(ReadFileBytes(f.dir.File("out/公共座標2系/調査後.MIF")).find(" 131, 33,"), std::string::npos);
  EXPECT_NE(ReadFileBytes(f.dir.File("out/任意座標系/テスト図/調査後.MIF")).find("NonEarth"), std::string::npos);
}

// A conversion replaces the folder's set: the members of the previous one
// that it does not write go (a map's sheet table, an area list), a file of
// the user's stays.
TEST(WindowLogicTest, ASetLeavesNoMemberOfThePreviousOneBehind) {
  Fixture f;
  WriteFileBytes(f.dir.File("z9.xml"),
                 MapXmlFixture("公共座標9系")
                     .SquareParcel("A", "1", 0, 0, 10, 10)
                     .Sheet("ア-1", "500", {{"0", "0"}, {"0", "10"}, {"10", "10"}, {"10", "0"}}, {"A"})
                     .Xml());
  WriteFileBytes(f.dir.File("b.sim"), Sjis("A01,1,P1,0.000,0.000,,\r\n"));
  f.during = [&f](const ConversionContext& ctx) { return ConvertOne(ctx, f.requests.back()); };
  f.Open();
  std::filesystem::create_directories(f.dir.File("out"));
  WriteFileBytes(f.dir.File("out/メモ.txt"), "the user's");
  f.view.options[Option::kComputeArea] = true;
  f.Convert(f.dir.File("z9.xml"), f.dir.File("out/x.mif"));
  ASSERT_EQ(SnapshotDir(f.dir.File("out")).count("図郭.MIF"), 1u);
  ASSERT_EQ(SnapshotDir(f.dir.File("out")).count("筆面積.csv"), 1u);
  f.view.options[Option::kComputeArea] = false;
  f.view.ask_answers = {1};  // 含めない
  f.Convert(f.dir.File("b.sim"), f.dir.File("out/x.mif"));
  std::set<std::string> names;
  for (const auto& [name, bytes] : SnapshotDir(f.dir.File("out"))) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"メモ.txt", "点検結果.csv", "筆界点.MIF", "筆界点.MID",
                                          "図根点.MIF", "図根点.MID", "調査後.MIF", "調査後.MID",
                                          "調査後.html"}));
  EXPECT_EQ(ReadFileBytes(f.dir.File("out/メモ.txt")), "the user's");
}

// A missing output folder is made, as on the command line, and is gone
// again when the conversion fails.
TEST(WindowLogicTest, ConvertOneMakesAMissingOutputFolder) {
  const struct {
    const char* name;
    std::string input;  // in the fixture's folder
    bool made;
  } cases[] = {
      {"converted", "b.sim", true},
      {"failed", "missing.sim", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    WriteFileBytes(f.dir.File("b.sim"), Sjis("A01,1,P1,0.000,0.000,,\r\n"));
    f.during = [&f](const ConversionContext& ctx) { return ConvertOne(ctx, f.requests.back()); };
    f.Open();
    f.Convert(f.dir.File(c.input), f.dir.File("新/結果/x.mif"));
    // (Listed: std::filesystem takes a narrow name in the ANSI code page on
    // Windows.)
    ASSERT_EQ(SnapshotDir(f.dir.path()).count("新"), c.made ? 1u : 0u);
    if (c.made) {
      EXPECT_EQ(SnapshotDir(f.dir.File("新/結果")).count("調査後.MIF"), 1u);
    }
    ASSERT_FALSE(f.view.log.empty());
    EXPECT_EQ(f.view.log.back().rfind(c.made ? "message: 変換終了" : "error: ", 0), 0u)
        << f.view.log.back();
  }
}

// The program's own conversion: the boxes decide the 地積 and 標高 columns
// and the area list, and the completion message gives the real counts.
TEST(WindowLogicTest, ConvertOneWritesWhatTheBoxesAskFor) {
  // P2's elevation 5.250; two parcels of 50 m2 named 1-1: one warning
  // (line 12), and the information which encoding was read.
  const std::string sima = Sjis(
      "A01,1,T.1,1.000,2.000,,\r\n"
      "A01,2,P2,0.000,0.000,5.250,\r\n"
      "A01,3,P3,0.000,10.000,,\r\n"
      "A01,4,P4,10.000,0.000,,\r\n"
      "A01,5,P5,20.000,0.000,,\r\n"
      "A01,6,P6,20.000,10.000,,\r\n"
      "D00,1,1-1,1,\r\n"
      "B01,2,P2,\r\n"
      "B01,3,P3,\r\n"
      "B01,4,P4,\r\n"
      "D99,\r\n"
      "D00,2,1-1,1,\r\n"
      "B01,4,P4,\r\n"
      "B01,5,P5,\r\n"
      "B01,6,P6,\r\n"
      "D99,\r\n");
  const struct {
    bool area, elev;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("area ") + (c.area ? "on" : "off") + ", elevation " +
                 (c.elev ? "on" : "off"));
    Fixture f;
    WriteFileBytes(f.dir.File("b.sim"), sima);
    f.during = [&f](const ConversionContext& ctx) { return ConvertOne(ctx, f.requests.back()); };
    f.Open();
    f.view.options[Option::kComputeArea] = c.area;
    f.view.options[Option::kWriteElevation] = c.elev;
    f.Convert(f.dir.File("b.sim"), f.dir.File("x.mif"));
    ASSERT_EQ(f.view.log.size(), 3u);
    const std::string& message = f.view.log[2];
    EXPECT_NE(message.find("\n点検: 警告 1 件、情報 1 件\n"), std::string::npos) << message;
    EXPECT_NE(message.find("\n  点検結果.csv"), std::string::npos) << message;
    EXPECT_EQ(message.find("筆面積.csv") != std::string::npos, c.area) << message;
    EXPECT_NE(message.find("[フォルダを開く, 地図を開く, 点検結果を開く]"), std::string::npos)
        << message;
    EXPECT_NE(ReadFileBytes(f.dir.File("点検結果.csv")).find(Sjis("b.sim\",12,7,\"1-1\",")),
              std::string::npos);
    // (Listed rather than asked for by name: std::filesystem takes a narrow
    // name in the ANSI code page on Windows, not as UTF-8.)
    EXPECT_EQ(SnapshotDir(f.dir.path()).count("筆面積.csv"), c.area ? 1u : 0u);
    const std::string parcels = ReadFileBytes(f.dir.File("調査後.MID"));
    EXPECT_EQ(parcels.find(",50.00,") != std::string::npos, c.area) << parcels;
    const std::string points = ReadFileBytes(f.dir.File("筆界点.MID"));
    EXPECT_EQ(points.find(",5.250,") != std::string::npos, c.elev) << points;
  }
}

// A map XML archive converts from the window as a SIMA file does; the
// completion message counts the sheets and names their table.
TEST(WindowLogicTest, ConvertOneReadsMapXmlArchives) {
  MapXmlFixture map;
  map.SquareParcel("A", "1", 0, 0, 10, 10)
      .SquareParcel("B", "地区外1", 0, 10, 10, 20)
      .Sheet("ア-1", "500", {{"0", "0"}, {"0", "20"}, {"10", "20"}, {"10", "0"}}, {"A"});
  Fixture f;
  WriteFileBytes(f.dir.File("town.zip"), MakeZip({{"m.zip", MakeZip({{"m.xml", map.Xml()}})}}));
  f.during = [&f](const ConversionContext& ctx) { return ConvertOne(ctx, f.requests.back()); };
  f.Open();
  f.Convert(f.dir.File("town.zip"), f.dir.File("x.mif"));
  ASSERT_EQ(f.view.log.size(), 3u);
  const std::string& message = f.view.log[2];
  EXPECT_NE(message.find("筆 1 筆、図郭 1 枚 (地区外・別図の 1 筆を除く)"), std::string::npos) << message;
  EXPECT_NE(message.find("\n  図郭.MIF, 図郭.MID"), std::string::npos) << message;
  EXPECT_EQ(SnapshotDir(f.dir.path()).count("図郭.MID"), 1u);
  // The report says how to keep the parcel in the window's words, and the
  // box keeps it.
  std::string report;
  ASSERT_TRUE(Cp932ToUtf8(ReadFileBytes(f.dir.File("点検結果.csv")), &report));
  EXPECT_NE(report.find("1 筆を除きました (含めるには 「地区外・別図の筆も含める」をチェック)"), std::string::npos)
      << report;
  EXPECT_EQ(report.find("--"), std::string::npos) << report;
  f.view.options[Option::kIncludeOutside] = true;
  f.view.ask_answers = {1};  // 含めない
  f.Convert(f.dir.File("town.zip"), f.dir.File("x.mif"));
  ASSERT_EQ(f.view.log.size(), 7u);
  EXPECT_NE(f.view.log[6].find("筆 2 筆、図郭 1 枚 →"), std::string::npos) << f.view.log[6];
}

// The control-point file and the fit's choice: restored from the settings
// file, saved, and asked of the conversion; an empty field asks for none.
TEST(WindowLogicTest, TheControlFileAndTheFitAreRestoredSavedAndPassedToTheConversion) {
  const struct {
    const char* name;
    std::string settings;  // [変換後] lines of the file at start
    std::string file;      // the field after FormCreate
    bool affine;           // the choice after FormCreate
    std::string typed;     // what the user then types into the field
    std::string asked;     // the control file the conversion is asked for
  } cases[] = {
      {"no keys, none typed", "", "", false, "", ""},
      {"no keys, a file typed", "", "", false, "/k/基準点.csv", "/k/基準点.csv"},
      {"blanks only", "", "", false, "  ", ""},
      {"both keys", "基準点ファイル=/k.csv\r\nアフィン変換=1\r\n", "/k.csv", true, "/k.csv",
       "/k.csv"},
      {"kept but emptied", "基準点ファイル=/k.csv\r\nアフィン変換=0\r\n", "/k.csv", false, "", ""},
  };
  // A field of blanks alone is saved and restored as typed, yet the conversion is asked for no
  // control file. The other rows pass on the field as it stands.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    WriteFileBytes(f.Ini(), Sjis("[変換後]\r\n" + c.settings));
    f.view.options = {{Option::kAffineFit, !c.affine}};  // FormCreate must set it
    f.Open();
    EXPECT_EQ(f.view.FieldText(Field::kControlFile), c.file);
    EXPECT_EQ(f.view.OptionChecked(Option::kAffineFit), c.affine);

    f.view.fields[Field::kControlFile] = c.typed;
    f.view.options[Option::kAffineFit] = !c.affine;
    f.Convert();
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0].options.control_path, c.asked);
    // The choice was turned over before converting, so a row that started with the affine fit now
    // expects Helmert, and the other way round.
    EXPECT_EQ(f.requests[0].options.fit, c.affine ? FitKind::kHelmert : FitKind::kAffine);
    Fixture g;
    WriteFileBytes(g.Ini(), ReadFileBytes(f.Ini()));
    g.Open();
    EXPECT_EQ(g.view.FieldText(Field::kControlFile), c.typed);
    EXPECT_EQ(g.view.OptionChecked(Option::kAffineFit), !c.affine);
  }
}

TEST(WindowLogicTest, TheOutputFormatsAreRestoredSavedOnlyWhenNotMifAloneAndPassedOn) {
  const Option boxes[] = {Option::kFormatMif, Option::kFormatTab,  Option::kFormatGpkg,
                          Option::kFormatShp, Option::kFormatDxf, Option::kFormatSima};
  const struct {
    const char* name;
    std::string settings;       // [変換後] lines of the file at start
    std::vector<bool> at_start;  // the boxes after FormCreate, in the order above
    std::vector<bool> ticked;    // what the user then ticks
    std::vector<OutputFormat> asked;
    std::string saved;  // the key's line in the file after 変換; empty: no key
  } cases[] = {
      {"no key: MIF/MID alone, and it stays without the key", "",
       {true, false, false, false, false, false}, {true, false, false, false, false, false},
       {OutputFormat::kMif}, ""},
      {"a choice of several", "", {true, false, false, false, false, false},
       {false, true, true, false, false, true},
       {OutputFormat::kTab, OutputFormat::kGpkg, OutputFormat::kSima}, "出力形式=tab,gpkg,sima"},
      {"a key restores its boxes; back to MIF alone empties it", "出力形式=shp,dxf\r\n",
       {false, false, false, true, true, false}, {true, false, false, false, false, false},
       {OutputFormat::kMif}, "出力形式="},
      {"a key naming nothing known: MIF/MID alone", "出力形式=xls\r\n",
       {true, false, false, false, false, false}, {true, true, false, false, false, false},
       {OutputFormat::kMif, OutputFormat::kTab}, "出力形式=mif,tab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    WriteFileBytes(f.Ini(), Sjis("[変換後]\r\n" + c.settings));
    f.Open();
    for (size_t i = 0; i < std::size(boxes); ++i) {
      EXPECT_EQ(f.view.OptionChecked(boxes[i]), c.at_start[i]) << i;
      f.view.options[boxes[i]] = c.ticked[i];
    }
    f.Convert();
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0].options.formats, c.asked);
    const std::string ini = Cp932ToUtf8Lossy(ReadFileBytes(f.Ini()));
    if (c.saved.empty()) {
      EXPECT_EQ(ini.find("出力形式"), std::string::npos) << ini;
    } else {
      EXPECT_NE(ini.find(c.saved + "\r\n"), std::string::npos) << ini;
    }
    Fixture g;
    WriteFileBytes(g.Ini(), ReadFileBytes(f.Ini()));
    g.Open();
    for (size_t i = 0; i < std::size(boxes); ++i) EXPECT_EQ(g.view.OptionChecked(boxes[i]), c.ticked[i]) << i;
  }
  // None ticked: an error box, nothing converted.
  Fixture f;
  f.Open();
  f.view.options[Option::kFormatMif] = false;
  f.Convert();
  EXPECT_TRUE(f.requests.empty());
  ASSERT_EQ(f.view.log.size(), 1u);
  EXPECT_NE(f.view.log[0].find("出力形式"), std::string::npos) << f.view.log[0];
}

TEST(WindowLogicTest, TheCompletionMessageListsTheFilesOfEveryFormatWritten) {
  Fixture f;
  f.Open();
  f.during = [](const ConversionContext&) {
    ConversionSummary s;
    s.out_dir = "/out/";
    s.outputs = {{OutputFormat::kGpkg, {"調査後.gpkg"}}, {OutputFormat::kSima, {"調査後.sim"}}};
    return s;
  };
  f.Convert();
  ASSERT_EQ(f.view.log.size(), 3u);
  EXPECT_NE(f.view.log[2].find("書き込んだファイル:\n  GeoPackage: 調査後.gpkg\n  SIMA: 調査後.sim\n  調査後.html"),
            std::string::npos)
      << f.view.log[2];
}

// The dialog answers are used up in order: the first click gets a file, the second a cancel. The
// second dialog already starts at the file that the first one confirmed.
TEST(WindowLogicTest, TheControlFileIsChosenInItsDialogOrDropped) {
  Fixture f;
  f.Open();
  f.view.file_answers = {"/k/基準点.csv", std::nullopt};
  f.logic->Button5Click();
  f.logic->Button5Click();  // cancelled: the field stays
  EXPECT_EQ(f.view.FieldText(Field::kControlFile), "/k/基準点.csv");
  EXPECT_EQ(f.view.log, (Log{"open dialog: 基準点ファイル | ",
                             "open dialog: 基準点ファイル | /k/基準点.csv"}));
  // The folder comes first in the drop but is passed over, and the first file is taken. The input
  // field must stay empty, since the drop was made on the control file's field.
  f.logic->FilesDropped(DropTarget::kControlFile, {{"/d/folder", true}, {"/d/k2.csv", false}});
  EXPECT_EQ(f.view.FieldText(Field::kControlFile), "/d/k2.csv");
  EXPECT_EQ(f.view.FieldText(Field::kInName), "");
}

// The program's own conversion with a control-point file: the tables in
// the zone chosen, and the completion message gives the fit and names the
// residual report; with the field emptied, the conversion is today's.
TEST(WindowLogicTest, ConvertOnePlacesByTheControlFileWhenOneIsGiven) {
  // Local coordinates 34 km and 8.9 km off the zone's: a shift alone.
  const std::string sima = Sjis(
      "A01,1,K1,0.000,0.000,,\r\n"
      "A01,2,P2,0.000,10.000,,\r\n"
      "A01,3,P3,10.000,0.000,,\r\n"
      "D00,1,1-1,1,\r\nB01,1,K1,\r\nB01,2,P2,\r\nB01,3,P3,\r\nD99,\r\n");
  Fixture f;
  WriteFileBytes(f.dir.File("b.sim"), sima);
  // K1 moves from (0,0) to (-34000,-8900) and P2 from (0,10) to (-34000,-8890). The two points
  // stay 10 m apart in the same direction, so the fit needs no turn and no change of scale, and
  // leaves residuals of zero.
  WriteFileBytes(f.dir.File("k.csv"), Sjis("点名,X,Y\r\nK1,-34000,-8900\r\nP2,-34000,-8890\r\n"));
  f.during = [&f](const ConversionContext& ctx) { return ConvertOne(ctx, f.requests.back()); };
  f.Open("第IX系,8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0\r\n");
  f.view.PickCoord(0);
  f.logic->cCoordPicked(0);
  f.view.fields[Field::kControlFile] = f.dir.File("k.csv");
  f.view.log.clear();
  f.Convert(f.dir.File("b.sim"), f.dir.File("x.mif"));
  ASSERT_EQ(f.view.log.size(), 3u) << f.view.log.back();
  EXPECT_NE(f.view.log[2].find("ヘルマート変換 (基準点 2 点): RMSE 0.0000 m、最大残差 0.0000 m"),
            std::string::npos)
      << f.view.log[2];
  EXPECT_NE(f.view.log[2].find("\n  変換残差.csv"), std::string::npos) << f.view.log[2];
  // P2 in the zone. The MIF file has the Y value first, so X -34000 and Y -8890 are written as
  // "-8890.000 -34000.000".
  EXPECT_NE(ReadFileBytes(f.dir.File("筆界点.MIF")).find("Point -8890.000 -34000.000"),
            std::string::npos);

  f.view.fields[Field::kControlFile] = "";
  f.view.ask_answers = {1};  // 含めない
  f.view.log.clear();
  f.Convert(f.dir.File("b.sim"), f.dir.File("x.mif"));
  // One entry more than before: the stores still hold the first run's records, so the question
  // comes ahead of "running", "idle" and the message.
  ASSERT_EQ(f.view.log.size(), 4u);
  EXPECT_EQ(f.view.log[3].find("変換残差.csv"), std::string::npos) << f.view.log[3];
  // P2 is back at its local place, X 0 and Y 10, again written with Y first.
  EXPECT_NE(ReadFileBytes(f.dir.File("筆界点.MIF")).find("Point 10.000 0.000"), std::string::npos);
}

// The input field takes the first file of a drop and passes over folders. The output field takes a
// file as it is, and a folder with a separator at its end unless it has one. The background sends
// a SIMA file, a map XML file or an archive to the input field and ignores other items, so in
// {csv, file} the second is taken.
TEST(WindowLogicTest, DropsReplaceTheFieldWithTheLocalPath) {
  const DroppedItem file{"/d/中島地区.SIM", false};
  const DroppedItem csv{"/d/a.csv", false};
  const DroppedItem folder{"/d/出力", true};
  // A folder gets the system's separator; a backslash is one only on
  // Windows (elsewhere it is a character of the name).
#ifdef _WIN32
  const bool windows = true;
#else
  const bool windows = false;
#endif
  const std::string sep = windows ? "\\" : "/";
  const struct {
    const char* name;
    DropTarget target;
    std::vector<DroppedItem> items;
    std::string in, out;  // the fields afterwards (before: "/old.sim", "/old/x.mif")
  } cases[] = {
      {"file on input", DropTarget::kInName, {file}, "/d/中島地区.SIM", "/old/x.mif"},
      {"any file on input", DropTarget::kInName, {csv}, "/d/a.csv", "/old/x.mif"},
      {"folder on input", DropTarget::kInName, {folder}, "/old.sim", "/old/x.mif"},
      {"folder, then file on input", DropTarget::kInName, {folder, file}, "/d/中島地区.SIM",
       "/old/x.mif"},
      {"file on output", DropTarget::kOutName, {file}, "/old.sim", "/d/中島地区.SIM"},
      {"folder on output", DropTarget::kOutName, {folder}, "/old.sim", "/d/出力" + sep},
      {"folder with slash on output", DropTarget::kOutName, {{"/d/出力/", true}}, "/old.sim",
       "/d/出力/"},
      {"folder with backslash on output", DropTarget::kOutName, {{"C:\\出力\\", true}},
       "/old.sim", windows ? "C:\\出力\\" : "C:\\出力\\/"},
      {"sim on background", DropTarget::kBackground, {csv, file}, "/d/中島地区.SIM", "/old/x.mif"},
      {"map XML on background", DropTarget::kBackground, {csv, {"/d/12103-0400-76.XML", false}},
       "/d/12103-0400-76.XML", "/old/x.mif"},
      {"archive on background", DropTarget::kBackground, {folder, {"/d/12103.zip", false}},
       "/d/12103.zip", "/old/x.mif"},
      {"other file on background", DropTarget::kBackground, {csv}, "/old.sim", "/old/x.mif"},
      {"folder on background", DropTarget::kBackground, {folder}, "/old.sim", "/old/x.mif"},
      {"nothing", DropTarget::kInName, {}, "/old.sim", "/old/x.mif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.Open();
    // Both fields start filled, so that a row can show a field was left alone and not merely
    // empty.
    f.view.fields[Field::kInName] = "/old.sim";
    f.view.fields[Field::kOutName] = "/old/x.mif";
    f.logic->FilesDropped(c.target, c.items);
    EXPECT_EQ(f.view.FieldText(Field::kInName), c.in);
    EXPECT_EQ(f.view.FieldText(Field::kOutName), c.out);
    // A drop that does not fit is ignored without a message.
    EXPECT_TRUE(f.view.log.empty());
  }
}

// The values are saved from the view's fields as they are, without a conversion. A table name with
// blanks at its ends is written in quotes; an empty one is written with nothing after the equals
// sign.
TEST(WindowLogicTest, SettingsKeepWhatTheFieldsHold) {
  Fixture f;
  f.Open();
  f.view.fields = {{Field::kInName, "/i.sim"},
                   {Field::kOutName, "/o/"},
                   {Field::kFudeName, " 筆 "},
                   {Field::kFTenName, ""},
                   {Field::kZTenName, "Z"}};
  f.logic->SaveMainSettings();
  // The whole file is compared, so it also shows which keys are left out: no zone was picked, no
  // control file given and no box checked, and none of their keys appears.
  EXPECT_EQ(ReadFileBytes(f.Ini()), Sjis("[変換前]\r\n"
                                         "ファイル名=/i.sim\r\n"
                                         "[変換後]\r\n"
                                         "ファイル名=/o/\r\n"
                                         "筆界テーブル名=\" 筆 \"\r\n"
                                         "筆界点テーブル名=\r\n"
                                         "図根点テーブル名=Z\r\n"));
  // A box checked: its key joins them.
  f.view.options[Option::kWriteElevation] = true;
  f.logic->SaveMainSettings();
  // The new key follows directly after the table names. The area box is still unchecked and its
  // key was never in the file, so the next line expects it to stay out.
  EXPECT_NE(ReadFileBytes(f.Ini()).find(Sjis("図根点テーブル名=Z\r\n標高を書き込む=1\r\n")),
            std::string::npos);
  EXPECT_EQ(ReadFileBytes(f.Ini()).find(Sjis("地積を計算する")), std::string::npos);
}

}  // namespace
}  // namespace sima2mif
