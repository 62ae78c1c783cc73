/*
 * Checks how the program finds the files that belong to it: companions named after the executable,
 * the settings file, and the folders those paths need. The first two tests need no folder of their
 * own, one a pure table of path strings and one asking the platform for the running program. The
 * rest share a fixture that builds a portable and an installed layout in a temporary folder. Those
 * tests add files step by step and repeat the lookups, so the order of statements inside a test is
 * part of what it checks.
 */
#include "core/companion.h"
#include "platform/env.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/test_util.h"

namespace sima2mif {
namespace {

TEST(CompanionPathTest, ReplacesOrAppendsTheExtension) {
  const struct {
    const char* exe;
    const char* ext;
    const char* expected;
  } cases[] = {
      {"/opt/sima2mif/sima2mif", ".ini", "/opt/sima2mif/sima2mif.ini"},
      {"/opt/sima2mif/sima2mif", ".PRJ", "/opt/sima2mif/sima2mif.PRJ"},
      {"/opt/sima2mif.d/sima2mif", ".Ft1", "/opt/sima2mif.d/sima2mif.Ft1"},
      {"/opt/bin/sima2mif.exe", ".Fu2", "/opt/bin/sima2mif.Fu2"},
      {"/opt/bin/a.b.c", ".Zt2", "/opt/bin/a.b.Zt2"},
      {"/opt/bin/.hidden", ".ini", "/opt/bin/.hidden.ini"},
      {"sima2mif", ".ini", "sima2mif.ini"},
      {"/表/変換", ".ini", "/表/変換.ini"},
      {"", ".ini", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompanionPath(c.exe, c.ext), c.expected) << c.exe;
  }
}

TEST(ExecutablePathTest, NamesThisRunningProgram) {
  std::string exe = Env::Default()->ExecutablePath();
  ASSERT_FALSE(exe.empty());
#ifdef _WIN32
  // A full path with a drive, naming this test program.
  EXPECT_EQ(exe.substr(1, 2), ":\\") << exe;
  // 19 is the length of the backslash and the 18 characters of the file name. The backslash makes
  // this match the whole name, not just its end.
  EXPECT_EQ(exe.substr(exe.size() - 19), "\\sima2mif_tests.exe") << exe;
#else
  EXPECT_EQ(exe.front(), '/');
  // Compares the files themselves, not the path texts, so a differently spelled path to the same
  // binary also passes.
  EXPECT_TRUE(std::filesystem::equivalent(exe, "/proc/self/exe"));
#endif
}

namespace fs = std::filesystem;

// A folder with a portable program (port/sima2mif) and an installed one
// (usr/bin/sima2mif with usr/share/sima2mif/).
class CompanionLayoutTest : public ::testing::Test {
 protected:
  // No share folder is made that port/sima2mif could reach through "../share", which is what sets
  // the portable layout apart from the installed one.
  CompanionLayoutTest() {
    fs::create_directories(dir.File("port"));
    fs::create_directories(dir.File("usr/bin"));
    fs::create_directories(dir.File("usr/share/sima2mif"));
  }
  // The lookups depend on whether a file exists, so a single byte of content is enough. The name
  // is relative to the temporary folder, the result is the full path.
  std::string Put(const std::string& name) {
    WriteFileBytes(dir.File(name), "x");
    return dir.File(name);
  }
  // GoogleTest builds a new fixture for each test, so files put by one test are not seen by the
  // next. As a member it exists before the constructor body creates folders in it.
  TempDir dir;
};

// `rel` with the system's preferred separator, as the program composes it.
std::string Native(std::string rel) {
  // `rel` is a copy, so the caller's string keeps its slashes. Where '/' is already the preferred
  // separator nothing changes.
  for (char& c : rel) {
    if (c == '/') c = PreferredSeparator();
  }
  return rel;
}

TEST_F(CompanionLayoutTest, CompanionBesideTheExecutableComesFirstThenTheShareFolder) {
  const std::string port = dir.File("port/sima2mif");
  const std::string inst = dir.File("usr/bin/sima2mif");
  const std::string inst_exe = dir.File("usr/bin/sima2mif.exe");
  // The share folder is composed as text: "../" stays in the path and is not resolved, and the
  // result ends with a separator so that a file name can follow directly. The expectations below
  // rely on that exact spelling.
  EXPECT_EQ(ShareDir(inst), dir.File("usr/bin/") + Native("../share/sima2mif/"));

  // Nothing anywhere: the path beside, where a missing file stays missing.
  EXPECT_EQ(FindCompanion(Env::Default(), port, ".PRJ"), dir.File("port/sima2mif.PRJ"));
  EXPECT_EQ(FindCompanion(Env::Default(), inst, ".Ft1"), dir.File("usr/bin/sima2mif.Ft1"));

  // Just these two extensions get a shared file. .Ft2 is left out on purpose for the lookup below,
  // which must still answer with the path beside the program.
  Put("usr/share/sima2mif/sima2mif.PRJ");
  Put("usr/share/sima2mif/sima2mif.Ft1");
  EXPECT_EQ(FindCompanion(Env::Default(), inst, ".PRJ"),
                          dir.File("usr/bin/") + Native("../share/sima2mif/sima2mif.PRJ"));
  // The .exe is dropped before the shared name is formed: usr/bin/sima2mif.exe looks for
  // sima2mif.Ft1, not sima2mif.exe.Ft1.
  EXPECT_EQ(FindCompanion(Env::Default(), inst_exe, ".Ft1"),
            dir.File("usr/bin/") + Native("../share/sima2mif/sima2mif.Ft1"));
  EXPECT_EQ(FindCompanion(Env::Default(), inst, ".Ft2"), dir.File("usr/bin/sima2mif.Ft2"));
  // The portable folder has no share folder of its own.
  EXPECT_EQ(FindCompanion(Env::Default(), port, ".PRJ"), dir.File("port/sima2mif.PRJ"));

  // A file beside the executable wins over the share folder's.
  Put("usr/bin/sima2mif.PRJ");
  EXPECT_EQ(FindCompanion(Env::Default(), inst, ".PRJ"), dir.File("usr/bin/sima2mif.PRJ"));
  EXPECT_EQ(FindCompanion(Env::Default(), "", ".PRJ"), "");
}

// No .ini file exists while the table runs, so the choice rests on the layout and on the user's
// config folder. The config folder itself is not created either: the answer is a path, not a
// promise that it exists. With an empty config folder the path beside the program is the last
// resort.
TEST_F(CompanionLayoutTest, SettingsBesideAPortableProgramElseInTheUsersConfigFolder) {
  const std::string port = dir.File("port/sima2mif");
  const std::string inst = dir.File("usr/bin/sima2mif");
  const std::string config = dir.File("config");
  const struct {
    const char* what;
    std::string exe;
    std::string config_dir;
    std::string expected;
  } cases[] = {
      {"portable", port, config, dir.File("port/sima2mif.ini")},
      {"installed", inst, config, config + Native("/sima2mif/sima2mif.ini")},
      {"installed, config folder with its separator", inst, config + "/",
       config + "/" + Native("sima2mif/sima2mif.ini")},
      {"installed, no user settings folder", inst, "", dir.File("usr/bin/sima2mif.ini")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SettingsPath(Env::Default(), c.exe, c.config_dir), c.expected) << c.what;
  }
  // A settings file that a user keeps beside an installed program stays in use.
  Put("usr/bin/sima2mif.ini");
  EXPECT_EQ(SettingsPath(Env::Default(), inst, config), dir.File("usr/bin/sima2mif.ini"));
}

// Both the folder and the settings file in it are made read-only, so the existing file cannot be
// rewritten and no new one can be created beside the program. The path must then move to the
// config folder although this is the portable layout.
TEST_F(CompanionLayoutTest, SettingsLeaveAFolderThatCannotBeWritten) {
#ifdef _WIN32
  GTEST_SKIP() << "a folder that cannot be written is made with POSIX permission bits";
#else
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder: not testable as root";
#endif
  const std::string exe = dir.File("port/sima2mif");
  Put("port/sima2mif.ini");
  fs::permissions(dir.File("port/sima2mif.ini"), fs::perms::owner_read);
  // The execute bit stays so that names inside the folder can still be looked up; just writing is
  // taken away.
  fs::permissions(dir.File("port"), fs::perms::owner_read | fs::perms::owner_exec);
  std::string got = SettingsPath(Env::Default(), exe, dir.File("xdg"));
  // Write access comes back before the check, so the folder can be emptied afterwards even when
  // the expectation fails.
  fs::permissions(dir.File("port"), fs::perms::owner_all);
  EXPECT_EQ(got, dir.File("xdg") + "/sima2mif/sima2mif.ini");
}

// The last component is taken as a file name: folders a, a/b and a/b/c are made, the .ini is not.
// The doubled slash must not count as a folder with an empty name.
TEST_F(CompanionLayoutTest, CreateParentDirectoriesMakesTheWholeChain) {
  int err = 0;
  const std::string path = dir.File("a/b//c/sima2mif.ini");
  ASSERT_TRUE(CreateParentDirectories(Env::Default(), path, &err)) << err;
  EXPECT_TRUE(fs::is_directory(dir.File("a/b/c")));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(CreateParentDirectories(Env::Default(), path, &err));  // already there

  Put("file");
  // Reset so that a nonzero value below can only come from the failing call.
  err = 0;
  EXPECT_FALSE(CreateParentDirectories(Env::Default(), dir.File("file/sub/x.ini"), &err));
#ifdef _WIN32
  EXPECT_NE(err, 0);  // Windows says the path is not found
#else
  EXPECT_EQ(err, ENOTDIR);
#endif
}

}  // namespace
}  // namespace sima2mif
