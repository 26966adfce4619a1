// Text that grows with the input (a typed name, a name formed from one) and
// says so when it cannot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/byte_buffer.h"

namespace stpconv {

/// A string of bytes whose growth reports failure instead of throwing,
/// always followed by a NUL, as the system takes a name.
class ByteString {
 public:
  /// Appends `bytes`; false, leaving the string as it was, when no memory can be had.
  [[nodiscard]] bool append(std::string_view bytes) {
    if (!reserve(size_ + bytes.size())) return false;
    if (!bytes.empty()) std::memcpy(buffer_.data() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
    buffer_.data()[size_] = '\0';
    return true;
  }
  [[nodiscard]] bool append(char byte) { return append(std::string_view(&byte, 1)); }
  /// Makes the string `bytes`; false, leaving it empty, when no memory can be had.
  [[nodiscard]] bool assign(std::string_view bytes) {
    size_ = 0;
    if (buffer_.capacity() != 0) buffer_.data()[0] = '\0';
    return append(bytes);
  }

  [[nodiscard]] std::string_view view() const { return {c_str(), size_}; }
  /// The bytes, for a call that fills them in where they are; null while empty.
  [[nodiscard]] char* data() { return buffer_.data(); }
  [[nodiscard]] const char* c_str() const { return buffer_.capacity() == 0 ? "" : buffer_.data(); }
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  // Doubling keeps the cost of a string built a byte at a time linear in its length.
  [[nodiscard]] bool reserve(std::size_t size) {
    if (size < buffer_.capacity()) return true;
    std::size_t capacity = buffer_.capacity() < 32 ? 32 : buffer_.capacity();
    while (capacity <= size) {
      if (capacity > SIZE_MAX / 2) return false;
      capacity *= 2;
    }
    return buffer_.resize(capacity, size_);
  }

  ByteBuffer buffer_;
  std::size_t size_ = 0;
};

}  // namespace stpconv
