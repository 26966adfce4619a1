// One batch of input lines, and what converting it gave.
#pragma once

#include <cstddef>
#include <string_view>

namespace stpconv {

/// A view of the next whole lines of the input, as the bytes they were read
/// as: each ends with its LF, except the file's last line (the bytes after
/// its last LF, possibly none), which only the batch that ends the input
/// holds. The lines lie in the stream's block, where their output is formed,
/// with the margins of InPlace (in_place.h) before the first line and after
/// the last. They stay valid until the next batch.
class LineBatch {
 public:
  LineBatch() = default;
  LineBatch(char* begin, char* wholeLinesEnd, char* end, bool holdsLastLine)
      : begin_(begin), wholeLinesEnd_(wholeLinesEnd), end_(end), holdsLastLine_(holdsLastLine) {}

  [[nodiscard]] char* begin() const { return begin_; }
  [[nodiscard]] char* end() const { return end_; }
  /// Where the lines that end with an LF end: just after the batch's last
  /// LF. The file's last line, when the batch holds it, begins there.
  [[nodiscard]] char* wholeLinesEnd() const { return wholeLinesEnd_; }
  [[nodiscard]] bool holdsLastLine() const { return holdsLastLine_; }
  [[nodiscard]] std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }

 private:
  char* begin_ = nullptr;
  char* wholeLinesEnd_ = nullptr;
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
