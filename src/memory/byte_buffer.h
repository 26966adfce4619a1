// Memory that grows on demand and says so when it cannot.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace stpconv {

/// A block of bytes whose size changes only through calls that report
/// failure instead of throwing: every buffer whose size follows the input
/// or a name (the block, a name typed at the prompt or formed from another,
/// and on Windows a name in the system's UTF-16) goes through here, so
/// running out of memory is one checked result wherever it happens.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  /// A buffer moved from is left empty, ready to use again.
  ByteBuffer(ByteBuffer&& other) noexcept
      : data_(std::move(other.data_)), capacity_(std::exchange(other.capacity_, 0)) {}
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    data_ = std::move(other.data_);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }
  ~ByteBuffer() = default;

  /// Makes the buffer hold exactly `size` bytes, keeping its first `keep`.
  /// False when the memory cannot be had; the buffer is then unchanged.
  [[nodiscard]] bool resize(std::size_t size, std::size_t keep) {
    Bytes bytes(allocate(size));
    if (!bytes) return false;
    if (keep != 0) std::memcpy(bytes.get(), data_.get(), keep);
    data_ = std::move(bytes);
    capacity_ = size;
    return true;
  }
  /// Makes the buffer hold at least `size` bytes, keeping its first `keep`.
  [[nodiscard]] bool reserve(std::size_t size, std::size_t keep) { return size <= capacity_ || resize(size, keep); }
  [[nodiscard]] char* data() const { return data_.get(); }
  [[nodiscard]] std::size_t capacity() const { return capacity_; }

 private:
  struct Free {
    void operator()(char* bytes) const { std::free(bytes); }
  };
  using Bytes = std::unique_ptr<char, Free>;

  // A large buffer takes pages of 2 MiB where the system gives them on
  // request (Linux's transparent huge pages): a line of 64 MiB then costs a
  // few dozen page faults instead of 16384, and its reading a quarter of the
  // time.
  static char* allocate(std::size_t size) {
#if defined(__linux__)
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (size >= 2 * kHugePage) {
      const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
      void* bytes = std::aligned_alloc(kHugePage, rounded);
      if (bytes != nullptr) (void)::madvise(bytes, rounded, MADV_HUGEPAGE);  // only advice: failing costs nothing
      return static_cast<char*>(bytes);
    }
#endif
    return static_cast<char*>(std::malloc(size == 0 ? 1 : size));
  }

  Bytes data_;
  std::size_t capacity_ = 0;
};

}  // namespace stpconv
