// Where the converter's bytes come from and where they go.
#pragma once

#include <span>
#include <string_view>

namespace stpconv {

/// The input's bytes: a file, or in tests a buffer cut into reads as they like.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// One read of up to `space.size()` bytes: the count, 0 at the end, -1 on error.
  [[nodiscard]] virtual long long readSome(std::span<char> space) = 0;
};

/// Where converted bytes go: the console and the output file, or in tests a string.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Writes every byte; false when they cannot all be written.
  [[nodiscard]] virtual bool write(std::string_view bytes) = 0;
};

}  // namespace stpconv
