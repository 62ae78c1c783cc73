// Faults injected into the output side of a conversion: a missing or
// unusable output directory, a table name taken by a directory, a full
// disk, a template that cannot be read. Every one must end in an error
// naming the file concerned, with the tables of the same names that were
// there before left exactly as they were and no temporary file behind.
//
// The tests run as root in CI, where file modes do not stop writing: an
// unusable directory is a path through a regular file (ENOTDIR), and a full
// disk is a file-size limit (RLIMIT_FSIZE, with SIGXFSZ ignored so that the
// write fails with EFBIG instead of killing the process).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "run/conversion.h"
#include "core/errors.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

namespace fs = std::filesystem;

class OutputFailureTest : public ::testing::Test {
 protected:
  OutputFailureTest()
      : ctx{stores, ui, Env::Default(), dir.File("bin/sima2mif"), std::string("8, 152, 7")} {
    fs::create_directories(dir.File("bin"));
    fs::create_directories(dir.File("out"));
    for (const char* t : kDefaultTableFiles) WriteFileBytes(dir.File("out/") + t, std::string("old ") + t);
    // A parcel of 20000 vertices: about 400 KB of parcel table, after
    // small point tables.
    std::string sima = "A01,1,a,0,0\r\nA01,2,b,0,10\r\nA01,3,c,10,10\r\nA01,4,d,99,99\r\n";
    sima += "D00,1,p,1\r\n";
    for (int i = 0; i < 20000; ++i) sima += "B01," + std::to_string(i % 3 + 1) + "\r\n";
    sima += "D99\r\n";
    WriteFileBytes(dir.File("in.sim"), sima);
  }

  // Converts into `out_path`; the error must name `named` and hold `part`.
  void ExpectFailure(const std::string& out_path, const std::string& named,
                     const std::string& part, const std::string& label) {
    const auto before = SnapshotDir(dir.File("out"));
    try {
      SurveyStores fresh;
      ConversionContext run{fresh, ui, Env::Default(), ctx.exe_path, ctx.coordsys_params};
      RunConversion(run, dir.File("in.sim"), out_path, "調査後", "筆界点", "図根点");
      ADD_FAILURE() << label << ": no error";
    } catch (const ConvError& e) {
      EXPECT_EQ(e.path(), named) << label << ": " << e.what();
      EXPECT_NE(e.message().find(part), std::string::npos) << label << ": " << e.what();
    }
    EXPECT_TRUE(ui.messages.empty()) << label;
    EXPECT_EQ(SnapshotDir(dir.File("out")), before) << label;
  }

  RecordingUi ui;
  SurveyStores stores;
  TempDir dir;
  ConversionContext ctx;
};

TEST_F(OutputFailureTest, OutputDirectoryMissingOrNotADirectory) {
  ExpectFailure(dir.File("nowhere/x.mif"), dir.File("nowhere/"), "見つかりません", "missing");
  EXPECT_FALSE(fs::exists(dir.File("nowhere")));
  // A path component that is a regular file.
  ExpectFailure(dir.File("out/筆界点.MIF/x.mif"), dir.File("out/筆界点.MIF/"), "フォルダではありません",
                "through a file");
}

TEST_F(OutputFailureTest, OutputDirectoryNotWritable) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any directory; see the ENOTDIR case";
  ASSERT_EQ(chmod(dir.File("out").c_str(), 0555), 0);
  ExpectFailure(dir.File("out/x.mif"), dir.File("out/筆界点.MIF"), "アクセスが拒否されました",
                "read-only directory");
}

TEST_F(OutputFailureTest, TableNameThatIsAnExistingDirectory) {
  // Each of the six names in turn, the last one included: a check at the
  // final rename would come after other tables were replaced.
  for (const char* t : kDefaultTableFiles) {
    const std::string path = dir.File("out/") + t;
    fs::remove(path);
    fs::create_directory(path);
    WriteFileBytes(path + "/inside", "kept");
    ExpectFailure(dir.File("out/x.mif"), path, "フォルダです", t);
    EXPECT_EQ(ReadFileBytes(path + "/inside"), "kept");
    fs::remove_all(path);
    WriteFileBytes(path, std::string("old ") + t);
  }
}

TEST_F(OutputFailureTest, DiskFullInTheFirstAndInTheLastTable) {
  // 256 bytes: the first file, the boundary-point header, does not fit;
  // 64 KB: the point tables are complete and the parcel table fails.
  const struct {
    unsigned long limit;
    const char* failing;
  } cases[] = {{256, "筆界点.MIF"}, {64 << 10, "調査後.MIF"}};
  for (const auto& c : cases) {
    const std::string label = "limit " + std::to_string(c.limit);
    const auto before = SnapshotDir(dir.File("out"));
    bool failed = false;
    std::string path, message;
    {
      ScopedFileSizeLimit fsize(c.limit);
      ASSERT_TRUE(fsize.ok());
      try {
        SurveyStores fresh;
        ConversionContext run{fresh, ui, Env::Default(), ctx.exe_path, ctx.coordsys_params};
        RunConversion(run, dir.File("in.sim"), dir.File("out/x.mif"), "調査後", "筆界点", "図根点");
      } catch (const ConvError& e) {
        failed = true;
        path = e.path();
        message = e.message();
      }
    }
    ASSERT_TRUE(failed) << label;
    EXPECT_EQ(path, dir.File("out/") + c.failing) << label;
    EXPECT_NE(message.find("ファイルが大きすぎます"), std::string::npos) << label << ": " << message;
    EXPECT_TRUE(ui.messages.empty()) << label;
    EXPECT_EQ(SnapshotDir(dir.File("out")), before) << label;
  }
}

TEST_F(OutputFailureTest, TemplateThatOpensButCannotBeRead) {
  // The column template is this process's memory file: it opens, and its
  // first read fails (EIO).
  const std::string tmpl = dir.File("bin/sima2mif.Fu1");
  ASSERT_EQ(symlink("/proc/self/mem", tmpl.c_str()), 0);
  ExpectFailure(dir.File("out/x.mif"), tmpl, "読み込みに失敗しました", "unreadable template");
}

}  // namespace
}  // namespace sima2mif
