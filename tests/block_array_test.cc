// The checks' large tables (check/block_array.h): zeroed, as long as
// asked, writable to the end, and moved rather than copied, both from the
// heap (small) and mapped from the system (1 MB and more).
#include "check/block_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace sima2mif {
namespace {

TEST(BlockArrayTest, ZeroedWritableAndMoved) {
  for (const size_t n : {size_t{0}, size_t{1}, size_t{1000}, size_t{1} << 17, (size_t{1} << 18) + 3}) {
    BlockArray<uint64_t> a(n);
    ASSERT_EQ(a.size(), n);
    bool zeroed = true;
    for (size_t k = 0; k < n; ++k) zeroed = zeroed && a[k] == 0;
    EXPECT_TRUE(zeroed) << n;
    for (size_t k = 0; k < n; ++k) a[k] = k * 3 + 1;
    BlockArray<uint64_t> b(std::move(a));
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.data(), nullptr);
    ASSERT_EQ(b.size(), n);
    BlockArray<uint64_t> c(5);
    c = std::move(b);
    ASSERT_EQ(c.size(), n);
    bool kept = true;
    for (size_t k = 0; k < n; ++k) kept = kept && c[k] == k * 3 + 1;
    EXPECT_TRUE(kept) << n;
  }
}

}  // namespace
}  // namespace sima2mif
