// Output lines in the byte form in which they leave the tool.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace stpconv {

/// Writes output lines at a cursor, in their byte form: the LF that ends a
/// line as CR LF, every other character as its own byte. The bytes copied
/// may lie at or after the cursor, as when a line is rewritten where it lies:
/// the pieces of a line are then copied in the order they stand in the
/// input, each towards the front over bytes already used, except for the two
/// fields of a line whose fields change places, which are rotated.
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
    if (!right.empty() && at_ <= right.data() && right.data() < at_ + left.size() + 1) {
      appendSwappedFields(left, right);
      return;
    }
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

  // `right` lies where `left` would be written, before `left`, with at least
  // one byte between them: the whole moves to the cursor, and the two fields
  // change places there.
  void appendSwappedFields(std::string_view left, std::string_view right) {
    const auto span = static_cast<std::size_t>(left.data() + left.size() - right.data());
    const std::size_t gap = span - left.size() - right.size();
    std::memmove(at_, right.data(), span);                               // right, gap, left
    std::rotate(at_, at_ + right.size() + gap, at_ + span);               // left, right, gap
    std::memmove(at_ + left.size() + 1, at_ + left.size(), right.size());  // left, a byte, right
    at_[left.size()] = '\t';
    at_ += left.size() + 1 + right.size();
    put(kLineEnd);
  }

  char* at_;
};

}  // namespace stpconv
