// Where converted bytes go.
#pragma once

#include <string_view>

namespace stpconv {

/// The console and the output file, or in tests a string.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Writes every byte; false when they cannot all be written.
  [[nodiscard]] virtual bool write(std::string_view bytes) = 0;
};

}  // namespace stpconv
