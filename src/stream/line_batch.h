// One batch of input lines, and the room its output goes to.
#pragma once

#include <cstddef>
#include <string_view>

namespace stpconv {

/// Where a batch's output is formed: over its own lines, or in a room apart.
enum class OutputPlacement { InPlace, Apart };

/// A view of the next whole lines of the input, as the bytes they were read
/// as: each ends with its LF, except the file's last line (the bytes after
/// its last LF, possibly none), which only the batch that ends the input
/// holds. The lines lie in the stream's block and may be rewritten there.
/// The output goes to `room()`: the lines' own first byte when it is formed
/// in place, else a room apart with space for the batch's size and the
/// stream's margin. Lines and room stay valid until the next batch.
class LineBatch {
 public:
  LineBatch() = default;
  LineBatch(char* begin, char* lastLine, char* end, bool holdsLastLine, char* room)
      : begin_(begin), lastLine_(lastLine), end_(end), room_(room), holdsLastLine_(holdsLastLine) {}

  [[nodiscard]] char* begin() const { return begin_; }
  [[nodiscard]] char* end() const { return end_; }
  /// Where the lines that end with an LF end, and the file's last line begins.
  [[nodiscard]] char* lastLine() const { return lastLine_; }
  [[nodiscard]] bool holdsLastLine() const { return holdsLastLine_; }
  [[nodiscard]] std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
  [[nodiscard]] char* room() const { return room_; }

 private:
  char* begin_ = nullptr;
  char* lastLine_ = nullptr;
  char* end_ = nullptr;
  char* room_ = nullptr;
  bool holdsLastLine_ = false;
};

/// What converting a batch gave: its output, and where the lines begin that
/// it left unconverted for the next batch (the batch's end when none are).
struct ConvertedBatch {
  std::string_view output;
  const char* unconverted = nullptr;
};

}  // namespace stpconv
