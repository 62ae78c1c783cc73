#include "core/text_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "platform/env.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

std::vector<std::string> ReadAll(const std::string& path) {
  LineReader r(Env::Default());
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

// The line rule one byte at a time, to check the block-wise scan against.
std::vector<std::string> ReferenceLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // bytes since the last line end
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\x1a') break;
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

TEST(TextLinesTest, LineEndsAtEveryPositionOfTheScanBlocks) {
  // Line ends at every offset, among bytes that differ from CR, LF and
  // Ctrl-Z only in their top bit, and double-byte characters.
  const std::string alphabet[] = {"a", "\x8d", "\x8a", "\x9a", "\x82\xa0", " ",
                                  "\r", "\n", "\r\n", "\x1a"};
  uint64_t seed = 99;
  TempDir dir;
  for (int round = 0; round < 400; ++round) {
    std::string text;
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    size_t length = (seed >> 33) % (round < 300 ? 100 : 3000);
    while (text.size() < length) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      uint64_t r = (seed >> 33) % 1000;
      // Ctrl-Z rarely, so that most texts run to their end.
      size_t k = r < 2 ? 9 : r < 700 ? r % 6 : 6 + r % 3;
      text += alphabet[k];
    }
    std::vector<std::string> expected = ReferenceLines(text);
    std::vector<std::string> got;
    for (std::string_view v : SplitLines(text)) got.emplace_back(v);
    ASSERT_EQ(got, expected) << testing::PrintToString(text);
    if (round % 5 != 0) continue;  // files take longer; one in five is read
    WriteFileBytes(dir.File("t.txt"), text);
    ASSERT_EQ(ReadAll(dir.File("t.txt")), expected) << testing::PrintToString(text);
  }
}

// The line of every byte, and where its line begins, as counting the LFs
// before it says: texts of LFs alone, of none, and of LFs at random, across
// the 64-byte words and the counts every 512 bytes of the index.
TEST(TextLinesTest, LineIndexGivesEveryByteItsLineAndItsLinesStart) {
  std::vector<std::string> texts = {"", "\n", std::string(1100, '\n'), std::string(1100, 'a'), "a\r\nb"};
  uint64_t seed = 7;
  for (const size_t length : {63, 64, 65, 511, 512, 513, 1300}) {
    std::string text;
    while (text.size() < length) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      text += (seed >> 33) % 5 == 0 ? '\n' : 'x';
    }
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    const LineIndex index(text);
    int64_t line = 1;
    size_t start = 0;
    for (size_t at = 0; at <= text.size() + 1; ++at) {
      const size_t in = std::min(at, text.size());
      ASSERT_EQ(index.LineOf(at), line) << "at " << at << " of " << text.size();
      ASSERT_EQ(index.LineStart(at), start) << "at " << at << " of " << text.size();
      ASSERT_EQ(CountLineEnds(std::string_view(text).substr(0, in)), static_cast<uint64_t>(line - 1)) << "at " << at;
      if (at < text.size() && text[at] == '\n') {
        ++line;
        start = at + 1;
      }
    }
  }
}

TEST(TextLinesTest, OpenFailuresReportTheSystemReason) {
  TempDir dir;
  LineReader r(Env::Default());
  int err = 0;
  EXPECT_FALSE(r.Open(dir.File("missing.sim"), &err));
  EXPECT_EQ(KindOf(err), ErrorKind::kNotFound);
  EXPECT_FALSE(r.Open(dir.path(), &err));
  EXPECT_EQ(KindOf(err), ErrorKind::kIsDirectory);
  EXPECT_FALSE(r.Open("", &err));
  EXPECT_EQ(KindOf(err), ErrorKind::kNotFound);
  EXPECT_NE(SystemReason(err).find("見つかりません"), std::string::npos);
}

}  // namespace
}  // namespace sima2mif
