// Text that grows with the input (a typed name, a name formed from one, a
// name in the system's own form) and says so when it cannot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "memory/byte_buffer.h"

namespace stpconv {

/// A string whose growth reports failure instead of throwing, always
/// followed by a NUL, as the system takes a name. `Char` is char for the
/// program's names, wchar_t for Windows' own.
template <typename Char>
class FallibleString {
 public:
  using View = std::basic_string_view<Char>;

  FallibleString() = default;
  FallibleString(const FallibleString&) = delete;
  FallibleString& operator=(const FallibleString&) = delete;
  /// A string moved from is left empty, ready to use again.
  FallibleString(FallibleString&& other) noexcept
      : buffer_(std::move(other.buffer_)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  FallibleString& operator=(FallibleString&& other) noexcept {
    buffer_ = std::move(other.buffer_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }
  ~FallibleString() = default;

  /// Appends `text`; false, leaving the string as it was, when no memory can be had.
  [[nodiscard]] bool append(View text) {
    if (text.size() > kLongest - size_ || !reserve(size_ + text.size())) return false;
    if (!text.empty()) std::memcpy(chars() + size_, text.data(), text.size() * sizeof(Char));
    size_ += text.size();
    chars()[size_] = Char{};
    return true;
  }
  [[nodiscard]] bool append(Char c) { return append(View(&c, 1)); }
  /// Makes the string `text`; false, leaving it empty, when no memory can be had.
  [[nodiscard]] bool assign(View text) {
    size_ = 0;
    if (capacity_ != 0) chars()[0] = Char{};
    return append(text);
  }
  /// Makes the string `count` characters long, keeping those it holds (the
  /// rest are unset), for a call that fills them in; false, leaving it as it
  /// was, when no memory can be had.
  [[nodiscard]] bool resizeForFilling(std::size_t count) {
    if (count > kLongest || !reserve(count)) return false;
    size_ = count;
    chars()[size_] = Char{};
    return true;
  }

  [[nodiscard]] View view() const { return {c_str(), size_}; }
  [[nodiscard]] const Char* c_str() const { return capacity_ == 0 ? kEmpty : chars(); }
  /// The characters, writable: for a call that fills in those of `resizeForFilling`.
  [[nodiscard]] Char* data() { return chars(); }
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  static constexpr Char kEmpty[1] = {};
  // Longer than any memory holds: past it, the sizes below could overflow.
  static constexpr std::size_t kLongest = SIZE_MAX / 4 / sizeof(Char);

  [[nodiscard]] Char* chars() const { return reinterpret_cast<Char*>(buffer_.data()); }

  // Room for `size` characters and the NUL. Doubling keeps the cost of a
  // string built a character at a time linear in its length.
  [[nodiscard]] bool reserve(std::size_t size) {
    if (size < capacity_) return true;
    std::size_t capacity = capacity_ < 32 ? 32 : capacity_;
    while (capacity <= size) capacity *= 2;
    if (!buffer_.resize(capacity * sizeof(Char), size_ * sizeof(Char))) return false;
    capacity_ = capacity;
    return true;
  }

  ByteBuffer buffer_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // in characters, the NUL's place included
};

/// The program's names and texts: bytes.
using ByteString = FallibleString<char>;

}  // namespace stpconv
