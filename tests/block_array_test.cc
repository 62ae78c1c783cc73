// The checks' large tables (check/block_array.h), both from the heap
// (small) and mapped from the system (1 MB and more): the fixed arrays
// zeroed, as long as asked, writable to the end and moved rather than
// copied; the growing ones keeping every value as they grow.
#include "check/block_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace sima2mif {
namespace {

TEST(BlockArrayTest, ZeroedWritableAndMoved) {
  for (const size_t n :
       {size_t{0}, size_t{1}, size_t{1000}, size_t{1} << 17, (size_t{1} << 18) + 3}) {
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

// Grown value by value past 1 MB (from the heap into a mapping, then the
// mapping grown), shrunk and grown again: every value kept, new ones zero.
TEST(BlockArrayTest, VectorKeepsItsValuesAsItGrows) {
  for (const size_t reserved : {size_t{0}, size_t{100}, size_t{1} << 18}) {
    BlockVector<uint64_t> v;
    v.reserve(reserved);
    const size_t n = 400'000;  // 3.2 MB
    for (size_t k = 0; k < n; ++k) v.push_back(k * 7);
    ASSERT_EQ(v.size(), n);
    bool kept = true;
    for (size_t k = 0; k < n; ++k) kept = kept && v[k] == k * 7;
    EXPECT_TRUE(kept) << reserved;
    EXPECT_EQ(v.back(), (n - 1) * 7);
    v.resize(10);
    v.resize(n + 5);
    bool zero = true;
    for (size_t k = 10; k < n + 5; ++k) zero = zero && v[k] == 0;
    EXPECT_TRUE(zero) << reserved;
    EXPECT_EQ(v[9], 63u);
  }
}

}  // namespace
}  // namespace sima2mif
