#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/batch.h"
#include "platform/env.h"

namespace sima2mif {
namespace {

#ifdef _WIN32
constexpr bool kCaseBlind = true;
#else
constexpr bool kCaseBlind = false;
#endif

// Two inputs of one batch get one output folder each, named by the stem:
// stems the file system takes for one name must be refused, or the later
// conversion would replace the earlier one's tables.
TEST(FileNameKeyTest, BatchRefusesStemsThatNameOneFolder) {
  struct Case {
    const char* a;
    const char* b;
    bool one_name;  // on this system
  };
  const Case cases[] = {
      {"x/area.sim", "y/area.SIM", true},
      {"x/Area.sim", "y/area.sim", kCaseBlind},
      {"x/ＡＢ地区.sim", "y/ａｂ地区.sim", kCaseBlind},  // full-width letters
      {"x/表.sim", "y/ソ.sim", false},
      {"x/area1.sim", "y/area2.sim", false},
  };
  for (const Case& c : cases) {
    std::vector<BatchItem> items;
    std::string message;
    const bool planned = PlanBatch(Env::Default(), {c.a, c.b}, "out", &items, &message);
    EXPECT_EQ(planned, !c.one_name) << c.a << " " << c.b;
    const std::string stem_a = std::string(c.a + 2, std::strlen(c.a) - 6);  // "x/" ".sim"
    const std::string stem_b = std::string(c.b + 2, std::strlen(c.b) - 6);
    EXPECT_EQ(FileNameKey(stem_a) == FileNameKey(stem_b), c.one_name) << stem_a << " " << stem_b;
    if (!planned) {
      EXPECT_NE(message.find(c.a), std::string::npos) << message;
      EXPECT_NE(message.find(c.b), std::string::npos) << message;
    }
  }
}

TEST(FileNameKeyTest, KeepsNamesThatDifferOtherwise) {
  // Kana and kanji have no case; the key of a name is stable.
  EXPECT_NE(FileNameKey("ソ表"), FileNameKey("表ソ"));
  EXPECT_EQ(FileNameKey(FileNameKey("Mixed表.sim")), FileNameKey("Mixed表.sim"));
  EXPECT_EQ(FileNameKey(""), "");
}

}  // namespace
}  // namespace sima2mif
