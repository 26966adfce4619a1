// One batch of input lines, and what converting it gave.
#pragma once

#include <cstddef>
#include <string_view>

namespace stpconv {

/// A view of the next whole lines of the input, as the bytes they were read
/// as: each ends with its LF, except the file's last line (the bytes after
/// its last LF, possibly none), which only the batch that ends the input
/// holds. The lines lie in the stream's block, where their output is formed:
/// the stream's margin of bytes before the first line and after the last
/// one is free for it. They stay valid until the next batch.
class LineBatch {
 public:
  LineBatch() = default;
  LineBatch(char* begin, char* lastLine, char* end, bool holdsLastLine)
      : begin_(begin), lastLine_(lastLine), end_(end), holdsLastLine_(holdsLastLine) {}

  [[nodiscard]] char* begin() const { return begin_; }
  [[nodiscard]] char* end() const { return end_; }
  /// Where the lines that end with an LF end, and the file's last line begins.
  [[nodiscard]] char* lastLine() const { return lastLine_; }
  [[nodiscard]] bool holdsLastLine() const { return holdsLastLine_; }
  [[nodiscard]] std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }

 private:
  char* begin_ = nullptr;
  char* lastLine_ = nullptr;
  char* end_ = nullptr;
  bool holdsLastLine_ = false;
};

/// What converting a batch gave: its output, and where the lines begin that
/// it left unconverted for the next batch (the batch's end when none are).
struct ConvertedBatch {
  std::string_view output;
  const char* unconverted = nullptr;
};

}  // namespace stpconv
