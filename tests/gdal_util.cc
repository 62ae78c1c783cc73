/*
 * Runs shell commands and turns ogrinfo's text listing into maps that tests can compare. A table's
 * path is quoted, the command's output is collected whole, and the listing is then split line by
 * line into features. A failed ogrinfo is recorded as a non-fatal test failure, and the caller
 * still gets whatever was read.
 */
#include "tests/gdal_util.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

namespace sima2mif {

std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them: a'b becomes 'a'\''b'.
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

Command RunCommand(const std::string& cmd) {
  Command r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = ::pclose(p);
  // A command ended by a signal has no exit code and gives -1.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::vector<Feature> ReadWithOgr(const std::string& mif) {
  Command c = RunCommand("ogrinfo -ro -al -q " + ShellQuote(mif) + " 2>/dev/null");
  EXPECT_EQ(c.status, 0) << mif;
  std::vector<Feature> features;
  size_t pos = 0;
  while (pos < c.out.size()) {
    size_t end = c.out.find('\n', pos);
    if (end == std::string::npos) end = c.out.size();
    std::string line = c.out.substr(pos, end - pos);
    pos = end + 1;
    if (line.rfind("OGRFeature(", 0) == 0) {
      features.emplace_back();
    } else if (!features.empty() && line.rfind("  ", 0) == 0) {
      size_t eq = line.find(" = ");
      size_t type = line.find(" (");
      if (line.rfind("  POINT", 0) == 0 || line.rfind("  POLYGON", 0) == 0) {
        features.back()[""] = line.substr(2);
      } else if (eq != std::string::npos && type != std::string::npos && type < eq) {
        // "  ID (Integer) = 1" gives the key "ID" and the value "1".
        features.back()[line.substr(2, type - 2)] = line.substr(eq + 3);
      }
    }
  }
  return features;
}

std::string Summary(const std::string& mif) {
  Command c = RunCommand("ogrinfo -ro -so -al " + ShellQuote(mif) + " 2>&1");
  EXPECT_EQ(c.status, 0) << mif << "\n" << c.out;
  return c.out;
}

}  // namespace sima2mif
