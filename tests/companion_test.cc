#include "core/companion.h"
#include "platform/env.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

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
  EXPECT_EQ(exe.substr(exe.size() - 19), "\\sima2mif_tests.exe") << exe;
#else
  EXPECT_EQ(exe.front(), '/');
  EXPECT_TRUE(std::filesystem::equivalent(exe, "/proc/self/exe"));
#endif
}

}  // namespace
}  // namespace sima2mif
