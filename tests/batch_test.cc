// sima2mif --each: every input converted on its own, several at a time.
#include "app/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

namespace fs = std::filesystem;

// Three small areas that differ in every table, and one that fails on its
// second line.
const char kAreaA[] =
    "A01,1,T.1,1.000,2.000,,\r\n"
    "A01,2,杭2,0.000,0.000,,\r\n"
    "A01,3,杭3,0.000,10.000,,\r\n"
    "A01,4,杭4,10.000,0.000,,\r\n"
    "D00,1,1-1,1,\r\n"
    "B01,2,\r\nB01,3,\r\nB01,4,\r\n"
    "D99,\r\n";
// Two parcels share the same three corners in opposite directions, and one point alone has an
// elevation. The name 表ソ ends in a character whose second CP932 byte is 5C, the ASCII backslash.
const char kAreaB[] =
    "A01,7,表ソ,100.000,200.000,5.5,\r\n"
    "A01,8,B8,100.000,210.000,,\r\n"
    "A01,9,B9,110.000,210.000,,\r\n"
    "D00,1,848-1,1,\r\n"
    "B01,7,\r\nB01,8,\r\nB01,9,\r\n"
    "D99,\r\n"
    "D00,2,848-2,1,\r\n"
    "B01,9,\r\nB01,8,\r\nB01,7,\r\n"
    "D99,\r\n";
// A control point with negative coordinates and no parcel, so a conversion has to cope with tables
// that stay empty.
const char kAreaC[] = "A01,1,図根1,-5.000,-6.000,,\r\n";
const char kBad[] = "A01,1,a,1.0,2.0,,\r\nA01,2,b,1.0,oops,,\r\n";

// How often `part` occurs in `text`.
int CountOf(const std::string& text, const std::string& part) {
  // Counts occurrences that do not overlap. `part` must not be empty, or the search would never
  // move forward.
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Each test gets its own temporary folder filled with the same inputs, and runs the command line
// in-process through Run. The streams hold the output of the latest run only.
class BatchTest : public ::testing::Test {
 protected:
  BatchTest() {
    fs::create_directories(dir.File("bin"));
    fs::create_directories(dir.File("in/area"));
    fs::create_directories(dir.File("single"));
    // Only the folder bin is made, not the program in it; being empty, it also serves as the
    // folder without inputs in the usage errors.
    env.exe_path = dir.File("bin/sima2mif");
    Put("in/a.sim", kAreaA);
    Put("in/b.SIM", kAreaB);
    Put("in/c.sim", kAreaC);
    Put("in/bad.sim", kBad);
    Put("in/area/中島.sim", kAreaB);
    // The mixed-case ending has to be recognised when the folder in/area is searched.
    Put("in/area/西.Sim", kAreaC);
    Put("in/area/notes.txt", kAreaA);        // not a SIMA file by its name
    fs::create_directories(dir.File("in/area/sub.sim"));  // a folder
    // Has the stem of in/a.sim in another folder, which makes the two clash.
    Put("dup/a.SIM", kAreaC);
  }
  // The sources are UTF-8 literals; Sjis turns them into the CP932 bytes that a SIMA file holds.
  void Put(const std::string& name, const char* utf8) {
    fs::create_directories(fs::path(dir.File(name)).parent_path());
    WriteFileBytes(dir.File(name), Sjis(utf8));
  }
  int Run(const std::vector<std::string>& args) {
    out.str("");
    err.str("");
    return RunCli(args, out, err, env);
  }
  // What a single conversion of `input` writes.
  std::map<std::string, std::string> Single(const std::string& input) {
    // The folder is emptied first, so the snapshot holds the files of this conversion alone. The
    // coordinate system is the one the batch runs are given, as the bytes could not be compared
    // otherwise. Calls Run and so replaces the text in `err`.
    fs::remove_all(dir.File("single"));
    fs::create_directories(dir.File("single"));
    EXPECT_EQ(Run({"-q", "-c", "8, 152, 7", "-o", dir.File("single"), input}), 0) << err.str();
    return SnapshotDir(dir.File("single"));
  }

  TempDir dir;
  CliEnv env;
  std::ostringstream out;
  std::ostringstream err;
};

// Runs each case with one and with three jobs against the same expectations, so the number of jobs
// must not show in the files, the exit status or the totals. An exit status of 1 means that some
// input failed while the others were still converted.
TEST_F(BatchTest, EachInputSetMatchesSingleConversionsByteForByte) {
  const struct {
    const char* what;
    std::vector<std::string> args;  // inputs, relative to the temp folder
    int status;
    // stem -> input converted there (a single conversion gives the bytes)
    std::map<std::string, std::string> converted;
    std::vector<std::string> failed;  // inputs reported as failed
  } cases[] = {
      {"all good", {"in/a.sim", "in/b.SIM", "in/c.sim"}, 0,
       {{"a", "in/a.sim"}, {"b", "in/b.SIM"}, {"c", "in/c.sim"}}, {}},
      {"one bad among good", {"in/a.sim", "in/bad.sim", "in/c.sim"}, 1,
       {{"a", "in/a.sim"}, {"c", "in/c.sim"}}, {"in/bad.sim:2: "}},
      {"a missing input", {"in/none.sim", "in/b.SIM"}, 1, {{"b", "in/b.SIM"}},
       {"in/none.sim: 入力ファイルを開けません"}},
      {"a folder and a file", {"in/area", "in/c.sim"}, 0,
       {{"中島", "in/area/中島.sim"}, {"西", "in/area/西.Sim"}, {"c", "in/c.sim"}}, {}},
  };
  for (const auto& c : cases) {
    for (const char* jobs : {"1", "3"}) {
      SCOPED_TRACE(std::string(c.what) + ", -j " + jobs);
      // Folders left by the case before would be counted as results of this one.
      fs::remove_all(dir.File("out"));
      std::vector<std::string> args = {"--each", "-j", jobs, "-c", "8, 152, 7", "-o",
                                       dir.File("out")};
      for (const std::string& a : c.args) args.push_back(dir.File(a));
      EXPECT_EQ(Run(args), c.status) << err.str();
      // Copied now, because Single below runs the program again and clears `err`.
      const std::string stderr_text = err.str();

      std::set<std::string> folders;
      for (const auto& e : fs::directory_iterator(dir.File("out"))) {
        folders.insert(e.path().filename().string());
      }
      std::set<std::string> expected_folders;
      for (const auto& [stem, input] : c.converted) expected_folders.insert(stem);
      // For in/area this also shows that notes.txt and the folder sub.sim are passed over, and
      // that files found in a folder land directly under the output folder.
      EXPECT_EQ(folders, expected_folders) << "a failed input leaves no folder";
      int warnings = 0, infos = 0;
      for (const auto& [stem, input] : c.converted) {
        std::map<std::string, std::string> got = SnapshotDir(dir.File("out/" + stem));
        EXPECT_EQ(got.size(), 8u) << stem << ": six tables, the check report and the map";
        // The ok-line carries the counts of the folder's check report.
        const std::string report = got["点検結果.csv"];
        // The line end in front ties the match to the first field of a row, so the same word
        // inside a message is not counted.
        const int w = CountOf(report, "\r\n" + Sjis("\"警告\"")), i = CountOf(report, "\r\n" + Sjis("\"情報\""));
        warnings += w;
        infos += i;
        // Compares file names and contents together. EXPECT_TRUE keeps a mismatch from printing
        // whole files as bytes.
        EXPECT_TRUE(got == Single(dir.File(input))) << stem << " differs from a single conversion";
        const size_t ok = stderr_text.find("sima2mif: ok: " + dir.File(input) + ": ");
        // An assertion, since substr with npos as its start would throw.
        ASSERT_NE(ok, std::string::npos) << stderr_text;
        const std::string line = stderr_text.substr(ok, stderr_text.find('\n', ok) - ok);
        EXPECT_NE(line.find(" (点検: 警告 " + std::to_string(w) + " 件、情報 " + std::to_string(i) + " 件)"),
                  std::string::npos)
            << line;
      }
      for (const std::string& f : c.failed) {
        // Each entry continues the path with the start of the message: "in/bad.sim:2: " checks the
        // line number too.
        EXPECT_NE(stderr_text.find("sima2mif: 失敗: " + dir.File(f)), std::string::npos)
            << stderr_text;
      }
      // With one bad input among three, the last line has to say 3 in total, 2 converted and 1
      // failed, followed by the findings summed over the converted folders.
      const size_t total = c.converted.size() + c.failed.size();
      EXPECT_NE(stderr_text.find("sima2mif: 合計 " + std::to_string(total) + " 件: 成功 " +
                                 std::to_string(c.converted.size()) + " 件、失敗 " +
                                 std::to_string(c.failed.size()) + " 件、点検: 警告 " +
                                 std::to_string(warnings) + " 件、情報 " + std::to_string(infos) +
                                 " 件\n"),
                std::string::npos)
          << stderr_text;
    }
  }
}

// Status 2 marks a command line refused as a whole, unlike 1 for failed inputs; the output folder
// must not even have been made.
TEST_F(BatchTest, UsageErrorsBeforeAnythingRuns) {
  // The stem names an input's output folder, so two inputs with one stem are refused. The rows
  // cover different folders and cases of the ending, one file given twice, and a file given both
  // by its folder and by another spelling of its path.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"in/a.sim", "dup/a.SIM"}, "in/a.sim と " + dir.File("dup/a.SIM") + " は名前"},
      {{"in/c.sim", "in/c.sim"}, "\"c\" が同じ"},
      {{"in/area", "in/b.SIM", "dup/../in/area/中島.sim"}, "\"中島\" が同じ"},
      {{"bin"}, "フォルダ " + dir.File("bin") + " に .sim、.xml、.zip のファイルがありません"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--each", "-o", dir.File("out")};
    for (const std::string& a : c.args) args.push_back(dir.File(a));
    EXPECT_EQ(Run(args), 2) << c.message;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(dir.File("out"))) << c.message;
  }
  // -j belongs to --each and wants a positive number.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-j", "2", "-o", dir.File("out"), dir.File("in/a.sim")},
        std::vector<std::string>{"--each", "-j", "0", "-o", dir.File("out"), dir.File("in/a.sim")},
        std::vector<std::string>{"--each", "--jobs=x", "-o", dir.File("out"), dir.File("in/a.sim")}}) {
    // In turn: a job count without --each, a count of zero, and one that is no number.
    EXPECT_EQ(Run(args), 2) << args[1];
    EXPECT_FALSE(fs::exists(dir.File("out")));
  }
}

TEST_F(BatchTest, AFolderThatCannotBeMadeFailsOnlyItsInput) {
  fs::create_directories(dir.File("out"));
  // A plain file where the folder for b.SIM should go makes that folder impossible to create.
  WriteFileBytes(dir.File("out/b"), "in the way");
  EXPECT_EQ(Run({"--each", "-q", "-o", dir.File("out"), dir.File("in/a.sim"),
                 dir.File("in/b.SIM")}), 1);
  const std::string text = err.str();
  // rfind from position 0 succeeds only at the very start, so nothing may be printed before the
  // failure.
  EXPECT_EQ(text.rfind("sima2mif: 失敗: " + dir.File("in/b.SIM") + ": " + dir.File("out/b") +
                           ": 出力先のフォルダを開けません", 0),
            0u)
      << text;
  // Quiet: only the failure.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  // The file in the way has to survive untouched, and the other input must still give its full set
  // of eight files.
  EXPECT_EQ(ReadFileBytes(dir.File("out/b")), "in the way");
  EXPECT_EQ(SnapshotDir(dir.File("out/a")).size(), 8u);
}

// The folders made for failed inputs go, the output folder's parents too
// when no input needed them in the end, whichever input ran first.
TEST_F(BatchTest, FailedInputsLeaveNoFolderMadeForThem) {
  for (const char* jobs : {"1", "2"}) {
    // Neither input converts, so both levels, new and new/out, have to disappear again.
    EXPECT_EQ(Run({"--each", "-q", "-j", jobs, "-o", dir.File("new/out"), dir.File("in/bad.sim"),
                   dir.File("in/none.sim")}), 1);
    EXPECT_FALSE(fs::exists(dir.File("new"))) << jobs;
    // Now one input converts: the shared output folder stays, and only the failed input's own
    // folder goes.
    EXPECT_EQ(Run({"--each", "-q", "-j", jobs, "-o", dir.File("new/out"), dir.File("in/bad.sim"),
                   dir.File("in/a.sim")}), 1);
    EXPECT_FALSE(fs::exists(dir.File("new/out/bad"))) << jobs;
    EXPECT_EQ(SnapshotDir(dir.File("new/out/a")).size(), 8u) << jobs;
    // The next round has to start without the folder, or its first check would find the one left
    // here.
    fs::remove_all(dir.File("new"));
  }
}

TEST_F(BatchTest, ProgressIsOneLineOnATerminal) {
  // Set by hand, because a string stream is no terminal.
  env.progress = true;
  EXPECT_EQ(Run({"--each", "-j", "2", "-o", dir.File("out"), dir.File("in/a.sim"),
                 dir.File("in/bad.sim"), dir.File("in/c.sim")}), 1);
  const std::string text = err.str();
  EXPECT_EQ(text.rfind("\r変換中 0/3", 0), 0u) << text;
  // After the last count the carriage return and the escape sequence "erase to end of line" wipe
  // the progress line, leaving room for the messages that follow.
  EXPECT_NE(text.find("\r変換中 3/3 (失敗 1)\r\x1b[K"), std::string::npos) << text;
  // Until the line is cleared nothing else is printed.
  EXPECT_EQ(text.substr(0, text.find("\x1b[K")).find('\n'), std::string::npos) << text;
}

// Memory shared by conversions side by side: an input that runs out of it
// beside another is converted again alone once the others have ended, so
// that -j never changes which inputs convert; alone, it fails.
TEST_F(BatchTest, AnInputOutOfMemoryBesideOthersIsConvertedAgainAlone) {
  // The first read of b.SIM finds no memory.
  class NoMemoryOnce : public EnvWrapper {
   public:
    explicit NoMemoryOnce(std::string path) : EnvWrapper(Env::Default()), path_(std::move(path)) {}
    int OpenRead(const std::string& p, FileHandle* f, uint64_t* size) override {
      // The path is compared first, so opening another file does not use up the failure. The
      // atomic exchange lets exactly one call throw, even with several threads reading.
      if (p == path_ && !failed_.exchange(true)) throw std::bad_alloc();
      return EnvWrapper::OpenRead(p, f, size);
    }

   private:
    std::string path_;
    std::atomic<bool> failed_{false};
  };
  for (const unsigned jobs : {3u, 1u}) {
    SCOPED_TRACE(jobs);
    // Made anew in each round, so that the failure is armed again.
    NoMemoryOnce no_memory(dir.File("in/b.SIM"));
    std::vector<BatchItem> items;
    std::string message;
    // Planning goes through the default Env, so it cannot trigger the failure meant for the
    // conversion. Each round writes to a folder of its own, out3 or out1.
    ASSERT_TRUE(PlanBatch(Env::Default(), {dir.File("in/a.sim"), dir.File("in/b.SIM"), dir.File("in/c.sim")},
                          dir.File("out" + std::to_string(jobs)), &items, &message))
        << message;
    BatchSettings settings;
    settings.exe_path = dir.File("bin/sima2mif");
    settings.fude_table = "調査後";
    settings.ften_table = "筆界点";
    settings.zten_table = "図根点";
    settings.env = &no_memory;
    std::vector<size_t> finished;
    const std::vector<BatchResult> results =
        RunBatch(items, jobs, settings, [&](size_t n, size_t) { finished.push_back(n); });
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].ok) << results[0].text;
    EXPECT_TRUE(results[2].ok) << results[2].text;
    // The count rises once for each input: the one converted a second time is not counted twice,
    // and a failed one counts as finished too.
    EXPECT_EQ(finished, (std::vector<size_t>{1, 2, 3}));
    // With three jobs the second attempt opens the file normally and succeeds. With one job the
    // input was already alone, so the error stands and its folder must be gone.
    if (jobs > 1) {
      EXPECT_TRUE(results[1].ok) << results[1].text;
      EXPECT_TRUE(fs::exists(dir.File("out3/b/調査後.MIF")));
    } else {
      EXPECT_FALSE(results[1].ok);
      EXPECT_EQ(results[1].text, dir.File("in/b.SIM") + ": " + kOutOfMemoryText);
      EXPECT_FALSE(fs::exists(dir.File("out1/b")));
    }
  }
}

TEST(BatchPlanTest, StemsAndFolders) {
  std::vector<BatchItem> items;
  std::string message;
  // Planning works on the names alone here; the test creates none of these files.
  ASSERT_TRUE(PlanBatch(Env::Default(), {"x/中島地区.sim", "y.z/a.b.SIM", "noext", "x/.hidden"},
                        "out", &items, &message))
      << message;
  ASSERT_EQ(items.size(), 4u);
  // Only the last ending is dropped: a.b.SIM gives a.b, and the dot in the folder y.z plays no
  // part. A name that starts with its only dot is kept whole. The output folder gets its slash
  // when it was given without one.
  EXPECT_EQ(items[0].out_dir, "out/中島地区/");
  EXPECT_EQ(items[1].out_dir, "out/a.b/");
  EXPECT_EQ(items[2].out_dir, "out/noext/");
  EXPECT_EQ(items[3].out_dir, "out/.hidden/");
  EXPECT_EQ(items[1].input, "y.z/a.b.SIM");
  // An empty list is refused, and so is a path ending in "..", which as a folder name would lead
  // out of the output folder.
  EXPECT_FALSE(PlanBatch(Env::Default(), {}, "out/", &items, &message));
  EXPECT_FALSE(PlanBatch(Env::Default(), {"x/..", "a.sim"}, "out/", &items, &message));
}

}  // namespace
}  // namespace sima2mif
