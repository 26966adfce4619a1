// Where the input's bytes come from.
#pragma once

#include <span>

namespace stpconv {

/// The input's bytes: a file, or in tests a buffer cut into reads as they like.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// One read of up to `space.size()` bytes: the count, 0 at the end, -1 on error.
  [[nodiscard]] virtual long long readSome(std::span<char> space) = 0;
};

}  // namespace stpconv
