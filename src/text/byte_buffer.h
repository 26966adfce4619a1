// Memory that grows on demand and says so when it cannot.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace stpconv {

/// A block of bytes whose growth reports failure instead of throwing: every
/// buffer whose size follows the input grows through here, so running out of
/// memory is one checked result wherever it happens.
class ByteBuffer {
 public:
  /// Makes the buffer hold at least `size` bytes, keeping its first `keep`.
  /// False when the memory cannot be had; the buffer is then unchanged.
  [[nodiscard]] bool reserve(std::size_t size, std::size_t keep) {
    if (size <= capacity_) return true;
    std::unique_ptr<char[]> data(new (std::nothrow) char[size]);
    if (!data) return false;
    if (keep != 0) std::memcpy(data.get(), data_.get(), keep);
    data_ = std::move(data);
    capacity_ = size;
    return true;
  }
  [[nodiscard]] char* data() const { return data_.get(); }
  [[nodiscard]] std::size_t capacity() const { return capacity_; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
};

}  // namespace stpconv
