/*
 * Runs whole conversions from SIMA and map XML files in a temporary folder to the MIF/MID tables
 * and the check report. RunConversion reads one input, adds its records to the stores, writes the
 * tables from everything held so far and reports through the Ui; ConvertFiles reads several
 * inputs, writes once and returns a summary. The stores live as long as the fixture, so successive
 * runs in a test build on each other. Much of the testing is about failure: a run that throws must
 * leave stores and output folder as they were.
 */
#include "run/conversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "check/checker.h"
#include "core/cp932.h"
#include "core/errors.h"
#include "tests/map_xml_fixture.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

namespace fs = std::filesystem;

// T.1 is listed as a point but no parcel uses it, so it is counted as a control point (図根点). P2,
// P3 and P4 are corners of parcel 1-1 and become boundary points (筆界点). The file has 12 lines,
// which a later test relies on.
const char kFileA[] =
    "G00,01,テスト,\r\n"
    "A00,\r\n"
    "A01,1,T.1,1.000,2.000,,\r\n"
    "A01,2,P2,0.000,0.000,,\r\n"
    "A01,3,P3,0.000,10.000,,\r\n"
    "A01,4,P4,10.000,0.000,,\r\n"
    "A99,\r\n"
    "D00,1,1-1,1,\r\n"
    "B01,2,P2,\r\n"
    "B01,3,P3,\r\n"
    "B01,4,P4,\r\n"
    "D99,\r\n";

// K7 is used by no parcel and becomes a control point, B8 a boundary point. Parcel 2-2 has that
// single corner, which converts but draws a warning from the checks.
const char kFileB[] =
    "A01,7,K7,5.000,5.000,,\r\n"
    "A01,8,B8,6.000,6.000,,\r\n"
    "D00,1,2-2,1,\r\n"
    "B01,8,B8,\r\n"
    "D99,\r\n";

class ConversionTest : public ::testing::Test {
 protected:
  ConversionTest()
      : ctx{stores, ui, Env::Default(), dir.File("bin/sima2mif"), params} {
    // A conversion does not create its output folder, so it must be there before the first run.
    fs::create_directories(dir.File("out"));
    WriteFileBytes(dir.File("a.sim"), Sjis(kFileA));
    WriteFileBytes(dir.File("b.sim"), Sjis(kFileB));
  }

  // The parameters are copied in again before each run because tests change `params` between runs.
  // Of the output path just the folder is used: the tables take their names from the three
  // arguments, in the order parcels, boundary points, control points.
  void Run(const std::string& input) {
    ctx.coordsys_params = params;
    RunConversion(ctx, input, dir.File("out/result.mif"), "調査後", "筆界点", "図根点");
  }
  std::string Mid(const std::string& table) { return ReadFileBytes(dir.File("out/" + table + ".MID")); }

  RecordingUi ui;
  SurveyStores stores;
  TempDir dir;
  std::string params = "8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0";
  // Declared last because its initialiser uses stores, ui, dir and params, and members are built
  // in the order of declaration.
  ConversionContext ctx;
};

// Records are added without removing duplicates. After a.sim twice and b.sim once there are 3+3+1
// = 7 boundary points, 1+1+1 = 3 control points and 3 parcels. Record numbers are given anew at
// each write, so every table starts at 1 again.
TEST_F(ConversionTest, RunsAccumulateAndEachWriteNumbersFromOne) {
  Run(dir.File("a.sim"));
  ASSERT_EQ(ui.messages, std::vector<std::string>{"変換終了"});
  // The counts, then the check's counts and the report's name.
  EXPECT_EQ(ui.details[0], "筆界点 3 点、図根点 1 点、筆 1 筆 → " + dir.File("out/") +
                               "\n点検: 警告 0 件、情報 2 件 (点検結果.csv)");
  // The coordinates change places: T.1 is read as 1.000,2.000 and written as 2.000,1.000.
  EXPECT_EQ(Mid("図根点"), "1,\"T.1\",\"T.1\",2.000,1.000,0.000,0,0,0,0,\"\",0\r\n");
  EXPECT_FALSE(fs::exists(dir.File("out/result.mif")));

  // The same file again, then another one: earlier records first.
  Run(dir.File("a.sim"));
  Run(dir.File("b.sim"));
  EXPECT_EQ(ui.messages.size(), 3u);
  // The comparison stops at the line break because the counts of the checks follow on the next
  // line.
  EXPECT_EQ(ui.details[2].substr(0, ui.details[2].find('\n')),
            "筆界点 7 点、図根点 3 点、筆 3 筆 → " + dir.File("out/"));
  EXPECT_EQ(Mid("図根点"),
            "1,\"T.1\",\"T.1\",2.000,1.000,0.000,0,0,0,0,\"\",0\r\n"
            "2,\"T.1\",\"T.1\",2.000,1.000,0.000,0,0,0,0,\"\",0\r\n"
            "3,\"K7\",\"K7\",5.000,5.000,0.000,0,0,0,0,\"\",0\r\n");
  EXPECT_EQ(Mid("調査後"),
            "1,,,,\"\",,\"\",\"1-1\",,\"\",\"\",0,\"\",0,0,\"\",\"\",\"\"\r\n"
            "2,,,,\"\",,\"\",\"1-1\",,\"\",\"\",0,\"\",0,0,\"\",\"\",\"\"\r\n"
            "3,,,,\"\",,\"\",\"2-2\",,\"\",\"\",0,\"\",0,0,\"\",\"\",\"\"\r\n");
  std::string ften = Mid("筆界点");
  EXPECT_EQ(ften.substr(0, 2), "1,");
  // The line break before the 7 ties the match to the start of a record; B8 from b.sim comes after
  // the six points of the two earlier runs.
  EXPECT_NE(ften.find("\r\n7,\"B8\",6.000,6.000,"), std::string::npos);
  EXPECT_NE(ReadFileBytes(dir.File("out/調査後.MIF")).find("Projection " + params + " Bounds"),
            std::string::npos);
}

// The stores know the system of their records: a run whose records are of
// another one is refused before anything is written, naming both inputs
// and systems, and leaves the stores as they were; a run without a system
// of its own joins the set's, and the tables are written in it.
TEST_F(ConversionTest, RecordsOfAnotherSystemAreRefusedAndTheSetKeepsItsOwn) {
  const std::string zone9 = "8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0";
  const std::string zone2 = "8, 152, 7, 131, 33, 0.9999, 0, 0";
  // Each map states its own system, so its run needs no parameters. 任意座標系 is a local system whose
  // origin belongs to that one map, which is why two such maps do not fit together although the
  // system has the same name.
  WriteFileBytes(dir.File("z9.xml"), MapXmlFixture("公共座標9系").SquareParcel("A", "1", 0, 0, 10, 10).Xml());
  WriteFileBytes(dir.File("z2.xml"), MapXmlFixture("公共座標2系").SquareParcel("A", "2", 0, 0, 10, 10).Xml());
  WriteFileBytes(dir.File("l1.xml"), MapXmlFixture("任意座標系").SquareParcel("A", "3", 0, 0, 10, 10).Xml());
  WriteFileBytes(dir.File("l2.xml"), MapXmlFixture("任意座標系").SquareParcel("A", "4", 0, 0, 10, 10).Xml());
  // An empty parameter string means that the run chooses no system. The same zone spelled with
  // other blanks is still the same, and the tables keep the first spelling. When the first run had
  // none, the second run's choice applies to the whole set.
  const struct {
    const char* name;
    std::string first, first_params;  // the run whose records the stores hold
    std::string second, second_params;
    std::string refusal;  // empty: converted
    std::string header;   // then the CoordSys of the tables
  } cases[] = {
      {"the same zone, written otherwise", "a.sim", zone9, "b.sim", "8,152,7,139.833333333333,36,0.9999,0,0",
       "", "CoordSys Earth Projection " + zone9},
      {"none chosen joins the set's", "a.sim", zone9, "b.sim", "", "", "CoordSys Earth Projection " + zone9},
      {"a choice after none", "a.sim", "", "b.sim", zone2, "", "CoordSys Earth Projection " + zone2},
      {"a map's zone, then SIMA without a choice", "z9.xml", "", "b.sim", "", "",
       "CoordSys Earth Projection " + zone9},
      {"a local map, then SIMA without a choice", "l1.xml", "", "a.sim", "", "", "CoordSys NonEarth"},
      {"another zone", "a.sim", zone9, "b.sim", zone2,
       "座標系の違う記録は一組のテーブルにできません: " + dir.File("a.sim") +
           " は平面直角座標系 第IX系 (JGD2011)、" + dir.File("b.sim") +
           " は平面直角座標系 第II系 (JGD2011)です",
       ""},
      {"maps of two zones", "z2.xml", "", "z9.xml", "",
       "座標系の違う記録は一組のテーブルにできません: " + dir.File("z2.xml") + " は公共座標2系 (平面直角座標系 第II系)、" +
           dir.File("z9.xml") + " は公共座標9系 (平面直角座標系 第IX系)です",
       ""},
      {"two local maps", "l1.xml", "", "l2.xml", "",
       dir.File("l1.xml") + " と " + dir.File("l2.xml") +
           " はどちらも任意座標系の地図で、原点がそれぞれ違うため一組のテーブルにできません",
       ""},
      {"a local map, then a zone", "l1.xml", "", "a.sim", zone9,
       "座標系の違う記録は一組のテーブルにできません: " + dir.File("l1.xml") + " は任意座標系、" +
           dir.File("a.sim") + " は平面直角座標系 第IX系 (JGD2011)です",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts with empty stores and an empty folder, otherwise the system of the
    // previous case would still bind the set.
    stores.Clear();
    fs::remove_all(dir.File("out"));
    fs::create_directories(dir.File("out"));
    params = c.first_params;
    Run(dir.File(c.first));
    // Taken between the two runs, so a refused second run is measured against what the first one
    // left, not against an empty state.
    const auto written = SnapshotDir(dir.File("out"));
    const SurveyStores::Mark before = stores.GetMark();
    params = c.second_params;
    try {
      Run(dir.File(c.second));
      // Reached when the run was accepted; a case that expects a refusal fails here because its
      // text is not empty.
      EXPECT_EQ(c.refusal, "");
      const std::string mif = ReadFileBytes(dir.File("out/調査後.MIF"));
      // The word after the clause shows that it ends where expected, so a longer parameter list
      // would not match. Here Bounds follows an Earth projection and Units follows NonEarth.
      EXPECT_NE(mif.find(c.header + (c.header == "CoordSys NonEarth" ? " Units" : " Bounds")),
                std::string::npos)
          << mif.substr(0, 200);
    } catch (const ConvError& e) {
      // A case that should convert also fails here if it throws, since its refusal text is empty.
      EXPECT_EQ(e.message(), c.refusal);
      EXPECT_EQ(SnapshotDir(dir.File("out")), written);
      const SurveyStores::Mark after = stores.GetMark();
      EXPECT_EQ(after.fudes, before.fudes);
      EXPECT_EQ(after.ftens, before.ftens);
      EXPECT_EQ(after.fude_pool, before.fude_pool);
      EXPECT_EQ(after.coordsys.name, before.coordsys.name);
    }
  }
}

TEST_F(ConversionTest, InputThatCannotBeOpenedIsAnErrorAndWritesNothing) {
  Run(dir.File("a.sim"));
  // The tables of the first run are replaced by a marker, because a rewrite with the same records
  // could not be told from an untouched file.
  for (const char* name : {"筆界点.MID", "図根点.MID", "調査後.MID"}) {
    WriteFileBytes(dir.File(std::string("out/") + name), "kept");
  }
  // The first run has left its completion message; after clearing, an empty list means that no
  // failed run reported success.
  ui.messages.clear();
  const SurveyStores::Mark before = stores.GetMark();
  const struct {
    std::string path;
    int err;
  } cases[] = {
      {dir.File("missing.sim"), CodeOf(ErrorKind::kNotFound)},
      {dir.File("out"), CodeOf(ErrorKind::kIsDirectory)},
      {"", CodeOf(ErrorKind::kNotFound)},
  };
  for (const auto& c : cases) {
    try {
      Run(c.path);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const ConvError& e) {
      EXPECT_EQ(e.path(), c.path);
      // An empty path has no system reason worth quoting, so the message must name the input file
      // instead.
      if (!c.path.empty()) {
        EXPECT_NE(e.message().find(SystemReason(c.err)), std::string::npos) << e.what();
      } else {
        EXPECT_NE(e.message().find("入力ファイル"), std::string::npos) << e.what();
      }
    }
  }
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(Mid("図根点"), "kept");
  const SurveyStores::Mark after = stores.GetMark();
  EXPECT_EQ(after.ztens, before.ztens);
  EXPECT_EQ(after.ftens, before.ftens);
  EXPECT_EQ(after.fudes, before.fudes);
}

TEST_F(ConversionTest, MalformedInputOrUnusableOutputLeavesStoresAndFiles) {
  std::string bad = kFileA;
  // The new line is number 13 and has Q9 where a point number belongs. The twelve lines before it
  // are valid, yet none of their records may stay in the stores.
  bad += "A01,Q9,Q,1.000,1.000,,\r\n";
  WriteFileBytes(dir.File("bad.sim"), Sjis(bad));
  try {
    Run(dir.File("bad.sim"));
    ADD_FAILURE() << "no error";
  } catch (const ConvError& e) {
    EXPECT_EQ(e.path(), dir.File("bad.sim"));
    EXPECT_EQ(e.line(), 13);
  }
  // An output directory that does not exist is refused before any input is
  // read, so the stores do not take records that no table received.
  try {
    RunConversion(ctx, dir.File("a.sim"), dir.File("nowhere/r.mif"), "P", "B", "C");
    ADD_FAILURE() << "no error";
  } catch (const ConvError& e) {
    EXPECT_EQ(e.path(), dir.File("nowhere/"));
  }
  try {
    // An output name without a folder is refused as well, and the error carries the name as given.
    RunConversion(ctx, dir.File("a.sim"), "result.mif", "P", "B", "C");
    ADD_FAILURE() << "no error";
  } catch (const ConvError& e) {
    EXPECT_EQ(e.path(), "result.mif");
  }
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(stores.zten.ZTenCount(), 0);
  EXPECT_EQ(stores.fude.FudeCount(), 0);
  EXPECT_TRUE(fs::is_empty(dir.File("out")));
}

// Both inputs go into one set: 3+1 boundary points, 1+1 control points, 1+1 parcels, numbered
// across the files. The result comes back as a summary and no message is shown.
TEST_F(ConversionTest, SeveralInputsWrittenOnce) {
  ConversionSummary s = ConvertFiles(ctx, {dir.File("a.sim"), dir.File("b.sim")},
                                     dir.File("out/"), "P", "B", "C");
  EXPECT_EQ(s.ftens, 4);
  EXPECT_EQ(s.ztens, 2);
  EXPECT_EQ(s.fudes, 2);
  EXPECT_EQ(s.out_dir, dir.File("out/"));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ReadFileBytes(dir.File("out/C.MID")),
            "1,\"T.1\",\"T.1\",2.000,1.000,0.000,0,0,0,0,\"\",0\r\n"
            "2,\"K7\",\"K7\",5.000,5.000,0.000,0,0,0,0,\"\",0\r\n");
  // The second input fails: nothing is written.
  fs::remove_all(dir.File("out"));
  fs::create_directories(dir.File("out"));
  // The first input is good, but the tables wait until all inputs are read, so the missing second
  // one leaves the folder empty.
  EXPECT_THROW(ConvertFiles(ctx, {dir.File("a.sim"), dir.File("zzz.sim")}, dir.File("out/"),
                            "P", "B", "C"),
               ConvError);
  EXPECT_TRUE(fs::is_empty(dir.File("out")));
}

// The checks of each input's content run after the last input is read,
// beside the writing of the tables: each finding still names its own file,
// and a failed write still leaves nothing behind.
TEST_F(ConversionTest, ChecksOfEveryInputRunBesideTheWriting) {
  WriteFileBytes(dir.File("d.sim"), Sjis("A01,5,P5,3.000,3.000,,\r\nA01,6,P6,3.000,3.000,,\r\n"));
  const ConversionSummary s = ConvertFiles(ctx, {dir.File("d.sim"), dir.File("b.sim")},
                                           dir.File("out/"), "P", "B", "C");
  std::vector<std::string> warnings;
  for (const Finding& f : s.findings) {
    if (f.kind == FindingKind::kWarning) warnings.push_back(FindingText(f));
  }
  // The order is that of the inputs, however the checks are scheduled, and line numbers count
  // within each file.
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          dir.File("d.sim") + ":2: 警告: 「6 P6」点番号 5 (行 1) と同じ座標です",
                          dir.File("b.sim") + ":3: 警告: 「2-2」区画の異なる頂点が 3 点未満です (1 点)"}));
  EXPECT_EQ(s.warnings, 2);
  std::string report;
  // The report is written in CP932 and converted so that it can be searched with the UTF-8
  // literals here.
  ASSERT_TRUE(Cp932ToUtf8(ReadFileBytes(dir.File("out/点検結果.csv")), &report));
  EXPECT_NE(report.find("d.sim\",2,1,"), std::string::npos);
  EXPECT_NE(report.find("同じ座標です"), std::string::npos);

  // A table that cannot replace its file (a folder has its name) fails the
  // run while the checks may still be running.
  fs::remove_all(dir.File("out"));
  fs::create_directories(dir.File("out/P.MIF"));
  // The stores still hold the records of the successful run above, so the failed run must go back
  // to this mark and not to zero.
  const SurveyStores::Mark before = stores.GetMark();
  EXPECT_THROW(ConvertFiles(ctx, {dir.File("d.sim"), dir.File("b.sim")}, dir.File("out/"), "P",
                            "B", "C"),
               ConvError);
  // The one remaining entry is the folder P.MIF itself: no other table, report or temporary file
  // may stay.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("out")), fs::directory_iterator()), 1);
  // The records of the failed run are gone again: a next run would not
  // write them.
  EXPECT_EQ(stores.fude.FudeCount(), before.fudes);
  EXPECT_EQ(stores.ften.FTenCount(), before.ftens);
}

}  // namespace
}  // namespace sima2mif
