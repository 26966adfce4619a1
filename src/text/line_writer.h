// Output lines in the byte form in which they leave the tool.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace stpconv {

/// Puts `left` TAB `right` at `to`, where `right` stands before `left` in
/// memory with at least one byte between them, and `to` at or before
/// `right`: the whole span moves to `to`, and the two fields change places
/// there. Returns the end of what was put.
inline char* putSwappedFields(char* to, std::string_view left, std::string_view right) {
  const auto span = static_cast<std::size_t>(left.data() + left.size() - right.data());
  const std::size_t gap = span - left.size() - right.size();
  std::memmove(to, right.data(), span);                               // right, gap, left
  std::rotate(to, to + right.size() + gap, to + span);                 // left, right, gap
  std::memmove(to + left.size() + 1, to + left.size(), right.size());  // left, a byte, right
  to[left.size()] = '\t';
  return to + left.size() + 1 + right.size();
}

/// Writes output lines at a cursor, in their byte form: the LF that ends a
/// line as CR LF, every other character as its own byte. The bytes copied
/// may lie at or after the cursor, as when a line is rewritten where it
/// lies: each piece moves with memmove, so it may overlap where it lands;
/// and when a line's second field lies where its first would be written (as
/// in ZTP and WTW lines, whose fields change places), the two are rotated
/// into place together.
class LineWriter {
 public:
  static constexpr std::string_view kLineEnd = "\r\n";

  explicit LineWriter(char* at) : at_(at) {}

  /// Appends one line made of `pieces` and the line end. Each piece must lie
  /// after those before it, or apart from where they are written.
  void appendLine(std::initializer_list<std::string_view> pieces) {
    for (std::string_view piece : pieces) put(piece);
    put(kLineEnd);
  }
  /// Appends `left` TAB `right` and the line end: the shape of every line
  /// but the ZTP event message.
  void appendFields(std::string_view left, std::string_view right) {
    if (!right.empty() && at_ <= right.data() && right.data() < at_ + left.size() + 1) {
      at_ = putSwappedFields(at_, left, right);  // `right` lies where `left` would be written
    } else {
      put(left);
      *at_++ = '\t';
      put(right);
    }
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

}  // namespace stpconv
