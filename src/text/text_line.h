// Text lines as the converter sees them: the bytes of one input line, cut at
// the first NUL, without the LF that ended it.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace stpconv {

/// The text of one raw input line: every byte before its first NUL.
inline std::string_view cutAtNul(std::string_view bytes) {
  const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
  if (nul == nullptr) return bytes;
  return bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
}

/// The size of a line without its last character (normally the CR of a CR LF
/// line end), which every rule drops whatever it is: 0 for a line of zero or
/// one character.
constexpr std::size_t lineBodySize(std::size_t lineSize) { return lineSize == 0 ? 0 : lineSize - 1; }

/// A line without its last character.
inline std::string_view lineBody(std::string_view line) { return line.substr(0, lineBodySize(line.size())); }

}  // namespace stpconv
