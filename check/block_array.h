// A zeroed array of plain values of a fixed size for the checks' large
// tables (a bit map of a million points' hashes, the cells of a grid).
// From 1 MB on it is a block mapped from the system with huge pages asked
// for, so that filling or reading it all over costs a page fault every
// 2 MB instead of every 4 KB (each fault is dear in a virtual machine);
// smaller ones come from the heap, so that the tables of small inputs cost
// no mapping of their own.
#ifndef SIMA2MIF_CHECK_BLOCK_ARRAY_H_
#define SIMA2MIF_CHECK_BLOCK_ARRAY_H_

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/env.h"

namespace sima2mif {

template <typename T>
class BlockArray {
  static_assert(std::is_trivially_copyable_v<T>, "plain values only: the array is zeroed bytes");

 public:
  BlockArray() = default;
  // n zeroed values; throws std::bad_alloc when no memory is left.
  explicit BlockArray(size_t n) : size_(n) {
    if (n == 0) return;
    data_ = static_cast<T*>(Mapped() ? MapBlock(Bytes(), BlockUse::kDense)
                                     : std::calloc(n, sizeof(T)));
    if (data_ == nullptr) throw std::bad_alloc();
  }
  ~BlockArray() { Release(); }
  BlockArray(BlockArray&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)) {}
  BlockArray& operator=(BlockArray&& o) noexcept {
    if (this != &o) {
      Release();
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
    }
    return *this;
  }
  BlockArray(const BlockArray&) = delete;
  BlockArray& operator=(const BlockArray&) = delete;

  size_t size() const { return size_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](size_t k) { return data_[k]; }
  const T& operator[](size_t k) const { return data_[k]; }

 private:
  static constexpr size_t kMapFrom = size_t{1} << 20;
  size_t Bytes() const { return size_ * sizeof(T); }
  bool Mapped() const { return Bytes() >= kMapFrom; }
  void Release() {
    if (data_ == nullptr) return;
    if (Mapped()) {
      UnmapBlock(data_, Bytes());
    } else {
      std::free(data_);
    }
    data_ = nullptr;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_BLOCK_ARRAY_H_
