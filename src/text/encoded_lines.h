// Output lines in the byte form in which they leave the tool.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "text/byte_buffer.h"

namespace stpconv {

/// Writes output lines at a cursor, in their byte form: the LF that ends a
/// line as CR LF, every other character as its own byte. The bytes copied
/// may lie at or after the cursor, as when a line is rewritten in place,
/// provided the pieces of a line come in the order they stand in the input:
/// every copy then moves bytes towards the front, over bytes already used.
class LineWriter {
 public:
  static constexpr std::string_view kLineEnd = "\r\n";

  explicit LineWriter(char* at) : at_(at) {}

  /// Appends one line made of `pieces` and the line end.
  void appendLine(std::initializer_list<std::string_view> pieces) {
    for (std::string_view piece : pieces) put(piece);
    put(kLineEnd);
  }
  /// Appends `left` TAB `right` and the line end: the shape of every line
  /// but the ZTP event message.
  void appendFields(std::string_view left, std::string_view right) {
    put(left);
    *at_++ = '\t';
    put(right);
    put(kLineEnd);
  }
  [[nodiscard]] char* end() const { return at_; }

 private:
  void put(std::string_view bytes) {
    std::memmove(at_, bytes.data(), bytes.size());
    at_ += bytes.size();
  }

  char* at_;
};

/// The output of one batch, ready to be written: formed either where the
/// batch's lines lie, or in this object's own room.
class EncodedLines {
 public:
  /// How much longer than its input a batch's output can be: the ZTP event
  /// message adds 17 bytes to the file's first line, and the file's last
  /// line grows by 1 when it has no LF. The rest is room for 64-byte copies.
  static constexpr std::size_t kSlack = 128;
  static constexpr std::size_t kKeptRoom = std::size_t{1} << 20;

  /// Makes room for the output of a batch of `batchSize` bytes; false when
  /// no memory can be had for it. Room grown for a long line goes back once
  /// batches are small again.
  [[nodiscard]] bool reserveRoom(std::size_t batchSize) {
    // In steps of 64 KiB: batches of one block differ by a few bytes, and
    // each new largest one would otherwise cost a new room, its page faults
    // included (on a 200 MB ZTP input, 13 ms of system time).
    constexpr std::size_t kStep = std::size_t{64} * 1024;
    const std::size_t size = (batchSize + kSlack + kStep - 1) / kStep * kStep;
    if (room_.capacity() < size) return room_.resize(size, 0);
    if (room_.capacity() > kKeptRoom && room_.capacity() / 4 > size) (void)room_.resize(size, 0);
    return true;
  }
  [[nodiscard]] char* room() const { return room_.data(); }

  /// Records where the batch's output lies.
  void setBytes(const char* begin, const char* end) { bytes_ = {begin, static_cast<std::size_t>(end - begin)}; }
  [[nodiscard]] std::string_view bytes() const { return bytes_; }

 private:
  ByteBuffer room_;
  std::string_view bytes_;
};

}  // namespace stpconv
