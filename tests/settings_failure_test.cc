// Faults injected into saving the settings file, which Convert does before
// anything is read: every failure names the settings file, and the file
// keeps the bytes it had. A folder or file without write permission bits
// counts as read-only for the superuser too; a full disk is a file-size
// limit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/errors.h"
#include "tests/test_util.h"
#include "ui/main_settings.h"

namespace sima2mif {
namespace {

namespace fs = std::filesystem;

MainSettings LongFields() {
  MainSettings s = DefaultMainSettings();
  s.in_name = "/" + std::string(300, 'i') + ".sim";
  s.out_name = "/" + std::string(300, 'o') + "/x.mif";
  return s;
}

void ExpectRefused(const std::string& path, const std::string& label) {
  try {
    WriteMainSettings(Env::Default(), path, LongFields());
    ADD_FAILURE() << label << ": written";
  } catch (const ConvError& e) {
    EXPECT_EQ(e.path(), path) << label;
    EXPECT_NE(std::string(e.what()).find(path + ": "), std::string::npos) << label;
  }
}

TEST(SettingsFailureTest, DiskFullLeavesTheOldFileAsItWas) {
  const std::string old_text = "[x]\r\nk=v\r\n";
  // In a writable folder the file is replaced by a renamed new one; in a
  // read-only folder a writable file is rewritten in place, and a failure
  // there must put the old bytes back.
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no file-size limit to stand in for a full disk";
#endif
  for (bool read_only_folder : {false, true}) {
    const std::string label = read_only_folder ? "read-only folder" : "writable folder";
    TempDir dir;
    const std::string path = dir.File("sima2mif.ini");
    WriteFileBytes(path, old_text);
    if (read_only_folder) {
      ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    }
    {
      ScopedFileSizeLimit limit(64);
      ASSERT_TRUE(limit.ok());
      ExpectRefused(path, label);
    }
    EXPECT_EQ(ReadFileBytes(path), old_text) << label;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << label << ": a temporary file was left";
  }
}

TEST(SettingsFailureTest, PathThroughAFile) {
  TempDir dir;
  WriteFileBytes(dir.File("bin"), "not a folder");
  ExpectRefused(dir.File("bin/sima2mif.ini"), "ENOTDIR");
  EXPECT_EQ(ReadFileBytes(dir.File("bin")), "not a folder");
}

}  // namespace
}  // namespace sima2mif
