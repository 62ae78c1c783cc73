#include "mapxml/inflate_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace sima2mif {
namespace {

// Inputs side by side share a budget that holds fewer of them at once than
// run: each holds what it needs level by level, and every one gets it, in
// whatever order the threads come; an input that needs more than its cap
// is refused whatever runs beside it.
TEST(InflateBudgetTest, InputsSideBySideWaitRatherThanFailAndNeverWaitForEachOther) {
  for (const int inputs : {1, 3, 8}) {
    InflateBudget budget(100);
    std::atomic<int> converted{0}, refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < inputs; ++t) {
      threads.emplace_back([&, t] {
        InflateBudget::Input input(budget, 100);
        // Two levels: an inner archive, then its document; one input in
        // four wants more than its cap.
        const uint64_t outer = 40, inner = t % 4 == 3 ? 61 : 50;
        if (!input.Hold(outer)) return refused++, void();
        HeldBytes hold_outer(input, outer);
        std::this_thread::yield();
        if (!input.Hold(inner)) return refused++, void();
        HeldBytes hold_inner(input, inner);
        EXPECT_LE(input.Held(), input.Cap());
        converted++;
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(refused, inputs / 4) << inputs;
    EXPECT_EQ(converted, inputs - inputs / 4) << inputs;
    EXPECT_EQ(budget.HeldByAll(), 0u);
  }
}

}  // namespace
}  // namespace sima2mif
