// Arrays of plain values for the checks' large tables: BlockArray, a
// zeroed array of a fixed size (a bit map of a million points' hashes,
// the cells of a grid), and BlockVector, one that grows (the source of
// every parcel, the lines of the vertices). From 1 MB on they are blocks
// mapped from the system with huge pages asked for, so that filling or
// reading them all over costs a page fault every 2 MB instead of every
// 4 KB (each fault is dear in a virtual machine); smaller ones come from
// the heap, so that the tables of small inputs cost no mapping of their
// own.
#ifndef SIMA2MIF_CHECK_BLOCK_ARRAY_H_
#define SIMA2MIF_CHECK_BLOCK_ARRAY_H_

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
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
    data_ =
        static_cast<T*>(Mapped() ? MapBlock(Bytes(), BlockUse::kDense) : std::calloc(n, sizeof(T)));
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

// A growing array of plain values in the same way: from 1 MB on a block
// mapped from the system, grown by moving page tables (never by copying
// its bytes into fresh pages), and room reserved but never written takes
// no memory.
template <typename T>
class BlockVector {
  static_assert(std::is_trivially_copyable_v<T>, "plain values only: the array is moved bytes");

 public:
  BlockVector() = default;
  ~BlockVector() { Release(); }
  BlockVector(const BlockVector&) = delete;
  BlockVector& operator=(const BlockVector&) = delete;

  // Room for n values; throws std::bad_alloc when no memory is left (as
  // do the calls below that grow the array).
  void reserve(size_t n) {
    if (n > capacity_) Regrow(n);
  }
  void push_back(const T& v) {
    if (size_ == capacity_) Regrow(std::max<size_t>(64, capacity_ + capacity_ / 2));
    data_[size_++] = v;
  }
  // New values are zero bytes (T's defaults, for the types kept here).
  void resize(size_t n) {
    if (n > capacity_) Regrow(std::max(n, capacity_ + capacity_ / 2));
    if (n > size_) std::memset(static_cast<void*>(data_ + size_), 0, (n - size_) * sizeof(T));
    size_ = n;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](size_t k) { return data_[k]; }
  const T& operator[](size_t k) const { return data_[k]; }
  T& back() { return data_[size_ - 1]; }

 private:
  static constexpr size_t kMapFrom = size_t{1} << 20;
  void Regrow(size_t n) {
    const size_t old_bytes = capacity_ * sizeof(T), new_bytes = n * sizeof(T);
    void* grown;
    if (new_bytes < kMapFrom) {
      grown = std::realloc(data_, new_bytes);
    } else if (old_bytes >= kMapFrom) {
      grown = GrowBlock(data_, old_bytes, new_bytes);
    } else {
      grown = MapBlock(new_bytes, BlockUse::kDense);
      if (grown != nullptr && size_ > 0) std::memcpy(grown, data_, size_ * sizeof(T));
      if (grown != nullptr) std::free(data_);
    }
    if (grown == nullptr) throw std::bad_alloc();
    data_ = static_cast<T*>(grown);
    capacity_ = n;
  }
  void Release() {
    if (data_ == nullptr) return;
    if (capacity_ * sizeof(T) >= kMapFrom) {
      UnmapBlock(data_, capacity_ * sizeof(T));
    } else {
      std::free(data_);
    }
    data_ = nullptr;
  }

  T* data_ = nullptr;
  size_t size_ = 0, capacity_ = 0;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_BLOCK_ARRAY_H_
