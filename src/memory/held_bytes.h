// Bytes kept from one read to the next in chunks that never move.
#pragma once

#include <cstddef>
#include <string_view>

namespace stpconv {

/// Bytes held while the lines after them are read: the first line of a WTW pair whose second line
/// is still to come, or the key of a line too long for the block whose value is still coming.
/// They are kept in chunks that are never copied again once filled, so holding a line of any
/// length costs each byte one copy, and are handed back a chunk at a time, so that no piece of
/// output is longer than a chunk. Growth reports failure instead of throwing.
class HeldBytes {
 public:
  /// The largest chunk: the longest piece handed back.
  static constexpr std::size_t kLargestChunk = std::size_t{1} << 20;

  HeldBytes() = default;
  HeldBytes(const HeldBytes&) = delete;
  HeldBytes& operator=(const HeldBytes&) = delete;
  ~HeldBytes() { clear(); }

  /// Appends `bytes`; false, holding what it held, when no memory can be had.
  [[nodiscard]] bool append(std::string_view bytes);
  /// Lets go of every byte, and of the memory that held them.
  void clear();
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }

  /// The held bytes from `from` up to `to`, a chunk at a time.
  class Reader {
   public:
    Reader() = default;
    Reader(const HeldBytes& held, std::size_t from, std::size_t to);
    /// The next piece; empty once every byte has been read.
    [[nodiscard]] std::string_view next();
    [[nodiscard]] bool done() const { return left_ == 0; }

   private:
    const void* chunk_ = nullptr;
    std::size_t offset_ = 0;  // in the chunk
    std::size_t left_ = 0;
  };

 private:
  struct Chunk;
  [[nodiscard]] bool addChunk(std::size_t atLeast);

  Chunk* first_ = nullptr;
  Chunk* last_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace stpconv
