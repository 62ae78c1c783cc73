#include "core/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

std::vector<std::string> ReadAll(const std::string& path) {
  LineReader r;
  int err = 0;
  EXPECT_TRUE(r.Open(path, &err)) << err;
  std::vector<std::string> lines;
  std::string_view line;
  while (r.Next(&line)) lines.emplace_back(line);
  return lines;
}

struct LineCase {
  std::string text;
  std::vector<std::string> lines;
};

TEST(TextLinesTest, LineRuleInMemoryAndFromFile) {
  const std::vector<LineCase> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"a\r\nb\x1a" "c\r\nd", {"a", "b"}},
      {"\x1a", {}},
      {"a\r\n\x1a", {"a"}},
      {"a\r\n\x1a\r\nb", {"a"}},
      {std::string("x\0y\r\n", 5), {std::string("x\0y", 3)}},
  };
  TempDir dir;
  for (const LineCase& c : cases) {
    std::vector<std::string> got;
    for (std::string_view v : SplitLines(c.text)) got.emplace_back(v);
    EXPECT_EQ(got, c.lines) << "in memory: " << testing::PrintToString(c.text);
    WriteFileBytes(dir.File("t.txt"), c.text);
    EXPECT_EQ(ReadAll(dir.File("t.txt")), c.lines) << "file: " << testing::PrintToString(c.text);
  }
}

TEST(TextLinesTest, LinesAcrossBufferBoundariesAndLongerThanTheBuffer) {
  TempDir dir;
  // A CR LF split exactly at the 1 MiB buffer end must stay one line end,
  // and a 3 MiB line must come back whole.
  std::string first(1024 * 1024 - 1, 'a');
  std::string big(3 * 1024 * 1024, 'b');
  WriteFileBytes(dir.File("t.txt"), first + "\r\n" + big + "\nend");
  std::vector<std::string> lines = ReadAll(dir.File("t.txt"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], first);
  EXPECT_EQ(lines[1], big);
  EXPECT_EQ(lines[2], "end");
}

TEST(TextLinesTest, OpenFailuresReportTheSystemReason) {
  TempDir dir;
  LineReader r;
  int err = 0;
  EXPECT_FALSE(r.Open(dir.File("missing.sim"), &err));
  EXPECT_EQ(err, ENOENT);
  EXPECT_FALSE(r.Open(dir.path(), &err));
  EXPECT_EQ(err, EISDIR);
  EXPECT_FALSE(r.Open("", &err));
  EXPECT_EQ(err, ENOENT);
  EXPECT_NE(SystemReason(ENOENT).find("見つかりません"), std::string::npos);
}

}  // namespace
}  // namespace sima2mif
