/*
 * Checks UserConfigDir() against a table of environment settings, each row giving the variables
 * and the directory expected from them. For each row two scoped guards set the variables, the
 * function is called, and the guards put the old values back before the next row, so no row sees
 * another's settings. The table and the name of the first variable differ between Windows and
 * POSIX builds; the loop over them is shared.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/env.h"

namespace sima2mif {
namespace {

// Sets an environment variable for one scope (unset: nullopt).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied into a string before Set runs, because a later change of the environment may
    // invalidate getenv's pointer. For a variable that was not set, saved_ stays nullopt.
    if (const char* old = std::getenv(name)) saved_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(saved_); }

 private:
  void Set(const std::optional<std::string>& v) {
#ifdef _WIN32
    _putenv_s(name_, v ? v->c_str() : "");
#else
    if (v) {
      setenv(name_, v->c_str(), 1);
    } else {
      unsetenv(name_);
    }
#endif
  }
  // The pointer is kept, not the text, so the name must outlive the guard, as string literals do.
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(UserConfigDirTest, FollowsTheSystemsRule) {
  struct Case {
    const char* what;
    std::optional<std::string> primary;  // APPDATA / XDG_CONFIG_HOME
    std::optional<std::string> home;     // HOME (POSIX only)
    std::string expected;
  };
#ifdef _WIN32
  const char* primary_name = "APPDATA";
  const Case cases[] = {
      {"APPDATA", "C:\\Users\\sokuryo\\AppData\\Roaming", std::nullopt,
       "C:\\Users\\sokuryo\\AppData\\Roaming"},
      {"trailing separator dropped", "D:\\conf\\", std::nullopt, "D:\\conf"},
      {"network share", "\\\\server\\users\\a", std::nullopt, "\\\\server\\users\\a"},
      {"relative: none", "conf", std::nullopt, ""},
      {"unset: none", std::nullopt, std::nullopt, ""},
  };
#else
  const char* primary_name = "XDG_CONFIG_HOME";
  const Case cases[] = {
      {"XDG_CONFIG_HOME", "/srv/測量/conf", "/home/a", "/srv/測量/conf"},
      {"trailing slash dropped", "/srv/conf/", "/home/a", "/srv/conf"},
      {"relative XDG_CONFIG_HOME ignored", "conf", "/home/a", "/home/a/.config"},
      {"unset: HOME/.config", std::nullopt, "/home/a", "/home/a/.config"},
      {"relative HOME: none", std::nullopt, "home", ""},
      {"neither: none", std::nullopt, std::nullopt, ""},
  };
#endif
  for (const Case& c : cases) {
    ScopedEnv primary(primary_name, c.primary);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(UserConfigDir(), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace sima2mif
