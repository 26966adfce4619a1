// Output lines in the byte form in which they leave the tool.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string_view>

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

}  // namespace stpconv
