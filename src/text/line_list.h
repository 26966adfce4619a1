// A batch of input lines, in file order.
#pragma once

#include <cstddef>

namespace stpconv {

/// The next whole lines of the input, as the bytes they were read as: each
/// ends with its LF, except the file's last line (the bytes after its last
/// LF, possibly none), which only the batch that ends the file holds. The
/// lines lie in the block they were read into and may be rewritten there;
/// they are valid until the next batch is loaded.
class LineList {
 public:
  LineList() = default;
  /// Lines ending with an LF fill [begin, lastLine); [lastLine, end) is the
  /// file's last line when `holdsLastLine`, and empty otherwise.
  LineList(char* begin, char* lastLine, char* end, bool holdsLastLine)
      : begin_(begin), lastLine_(lastLine), end_(end), left_(end), holdsLastLine_(holdsLastLine) {}

  [[nodiscard]] char* begin() const { return begin_; }
  [[nodiscard]] char* end() const { return end_; }
  /// Where the lines that end with an LF end, and the file's last line begins.
  [[nodiscard]] char* lastLine() const { return lastLine_; }
  [[nodiscard]] bool holdsLastLine() const { return holdsLastLine_; }
  [[nodiscard]] std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }

  /// Hands the lines from `from` on back unconverted, to open the next batch:
  /// a WTW pair whose second line has not been read yet waits for it there.
  void leaveFrom(const char* from) { left_ = from; }
  /// Where the lines handed back begin; the batch's end when there are none.
  [[nodiscard]] const char* left() const { return left_; }

 private:
  char* begin_ = nullptr;
  char* lastLine_ = nullptr;
  char* end_ = nullptr;
  const char* left_ = nullptr;
  bool holdsLastLine_ = false;
};

}  // namespace stpconv
