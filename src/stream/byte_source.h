// Where the input's bytes come from.
#pragma once

#include <span>

namespace stpconv {

/// The input's bytes: a file, a file the page is handed a piece (16 MiB) at a time, or in
/// tests a buffer cut into reads as they like.
class ByteSource {
 public:
  /// What a source fed from outside reads when the bytes fed so far are all
  /// read and more will come: the stream waits to be asked again.
  static constexpr long long kNothingYet = -2;

  virtual ~ByteSource() = default;
  /// One read of up to `space.size()` bytes: the count, 0 at the end, -1 on
  /// error, kNothingYet (from a fed source only) for nothing now.
  [[nodiscard]] virtual long long readSome(std::span<char> space) = 0;
};

}  // namespace stpconv
