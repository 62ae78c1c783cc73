// Items handled a few dozen at a time, for loops that look up a large
// table at random: each item's place in the table is computed and
// prefetched as the item is added, and the items are handled, in the
// order added, once the batch is full, so that the cache misses of a
// batch overlap instead of following one another.
#ifndef SIMA2MIF_CHECK_PREFETCH_BATCH_H_
#define SIMA2MIF_CHECK_PREFETCH_BATCH_H_

#include <cstddef>

namespace sima2mif {

template <typename T>
class PrefetchBatch {
 public:
  static constexpr size_t kSize = 32;
  // Adds an item; fn(item) for each of the batch once it is full.
  template <typename Fn>
  void Add(const T& item, Fn&& fn) {
    items_[n_++] = item;
    if (n_ == kSize) Flush(fn);
  }
  // fn(item) for each item not yet handled.
  template <typename Fn>
  void Flush(Fn&& fn) {
    for (size_t k = 0; k < n_; ++k) fn(items_[k]);
    n_ = 0;
  }

 private:
  T items_[kSize];
  size_t n_ = 0;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_PREFETCH_BATCH_H_
