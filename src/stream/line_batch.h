// One batch of input lines, or one part of a line too long for a batch.
#pragma once

#include <cstddef>
#include <string_view>

namespace stpconv {

/// A view of the next whole lines of the input, as the bytes they were read
/// as: each ends with its LF, except the file's last line (the bytes after
/// its last LF, possibly none), which only the batch that ends the input
/// holds. The lines lie in the stream's block, where their output is formed,
/// with the margins of InPlace (in_place.h) before the first line and after
/// the last. They stay valid until the stream is next asked for room or for
/// a batch.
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

/// A part of a line longer than the block, which is converted a part at a
/// time: its bytes (never its LF), whether it is the line's first part, and
/// whether it is its last, the line having ended with an LF or with the
/// input. Valid as a LineBatch is. The first part also carries the lines the
/// last batch handed back (a WTW pair's first line, with its LF), which come
/// before it, when there are any: they are the conversion's to keep.
struct LinePart {
  std::string_view bytes;
  std::string_view handedBack;
  bool first = false;
  bool last = false;
  bool endsInput = false;  // the line is the file's last: the input ended with it, without an LF
};

}  // namespace stpconv
