// The files the window of the running program uses (ui/program_files.h).
#include "ui/program_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "tests/test_util.h"

namespace sima2mif {
namespace {

namespace fs = std::filesystem;

// The default Env, but running the executable at `exe`.
class ExeAt : public EnvWrapper {
 public:
  explicit ExeAt(std::string exe) : EnvWrapper(Env::Default()), exe_(std::move(exe)) {}
  std::string ExecutablePath() override { return exe_; }

 private:
  std::string exe_;
};

// `rel` with the system's separator, as the program composes paths.
std::string Native(std::string rel) {
  for (char& c : rel) {
    if (c == '/') c = PreferredSeparator();
  }
  return rel;
}

TEST(ProgramWindowFilesTest, PortableBesideTheProgramInstalledInTheUsersNewFolder) {
  TempDir dir;
  fs::create_directories(dir.File("port"));
  fs::create_directories(dir.File("usr/bin"));
  fs::create_directories(dir.File("usr/share/sima2mif"));
  WriteFileBytes(dir.File("port/sima2mif.PRJ"), "a,1\r\n");
  WriteFileBytes(dir.File("usr/share/sima2mif/sima2mif.PRJ"), "a,1\r\n");
  // Not there yet: the window's first 変換 must be able to write into it.
  const std::string config = dir.File("conf");
  const struct {
    const char* what;
    std::string exe, settings, list;
    bool user_folder;  // whether the user's folder exists afterwards
  } cases[] = {
      // In this order: the portable program makes no folder of the user's.
      {"portable", dir.File("port/sima2mif.exe"), dir.File("port/sima2mif.ini"),
       dir.File("port/sima2mif.PRJ"), false},
      {"installed", dir.File("usr/bin/sima2mif"), config + Native("/sima2mif/sima2mif.ini"),
       dir.File("usr/bin/") + Native("../share/sima2mif/sima2mif.PRJ"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExeAt env(c.exe);
    const WindowFiles files = ProgramWindowFiles(&env, config);
    EXPECT_EQ(files.exe_path, c.exe);
    EXPECT_EQ(files.settings_path, c.settings);
    EXPECT_EQ(files.list_path, c.list);
    EXPECT_TRUE(fs::is_directory(DirectoryPart(files.settings_path)));
    EXPECT_EQ(fs::is_directory(config + Native("/sima2mif")), c.user_folder);
  }
}

}  // namespace
}  // namespace sima2mif
