// An owning buffer of elements of one type, used for the engine-derived tables of a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

// CHeapArray(n): n > 0 allocates n elements, n <= 0 allocates -n raw bytes. An element count
// whose byte size overflows fails the allocation (the array stays empty). Elements are
// trivially copyable records; the buffer starts zeroed.
template <class T>
class CHeapArray {
  static_assert(std::is_trivially_copyable_v<T>, "CHeapArray holds plain records");

 public:
  CHeapArray() = default;
  explicit CHeapArray(int n) { Allocate(n); }
  CHeapArray(const CHeapArray&) = delete;
  CHeapArray& operator=(const CHeapArray&) = delete;
  CHeapArray(CHeapArray&& other) noexcept : data_(std::move(other.data_)), bytes_(other.bytes_) { other.bytes_ = 0; }
  CHeapArray& operator=(CHeapArray&& other) noexcept {
    data_ = std::move(other.data_);
    bytes_ = other.bytes_;
    other.bytes_ = 0;
    return *this;
  }

  // Replaces the buffer; FALSE (and empty) when the size cannot be allocated.
  bool Allocate(int n) {
    Free();
    size_t bytes;
    if (n > 0) {
      if (static_cast<size_t>(n) > std::numeric_limits<size_t>::max() / sizeof(T)) return false;
      bytes = static_cast<size_t>(n) * sizeof(T);
    } else {
      bytes = static_cast<size_t>(-static_cast<int64_t>(n));
    }
    if (bytes == 0) return true;
    // Raw storage aligned for T, so a byte-sized buffer can still hold records.
    data_.reset(new (std::nothrow) std::max_align_t[(bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)]);
    if (!data_) return false;
    std::memset(data_.get(), 0, bytes);
    bytes_ = bytes;
    return true;
  }
  void Free() {
    data_.reset();
    bytes_ = 0;
  }
  bool IsEmpty() const { return !data_; }
  T* Get() { return reinterpret_cast<T*>(data_.get()); }
  const T* Get() const { return reinterpret_cast<const T*>(data_.get()); }
  operator T*() { return Get(); }
  size_t Bytes() const { return bytes_; }
  size_t Count() const { return bytes_ / sizeof(T); }

 private:
  std::unique_ptr<std::max_align_t[]> data_;
  size_t bytes_ = 0;
};
