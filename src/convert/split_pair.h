// The split of a line into a key and a value at a separator.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace stpconv {

/// A line split at its separator; the value without the line's last character.
struct Pair {
  std::string_view key;
  std::string_view value;
};

/// Splits `line` at the first `separator`. There is a pair only when at least
/// two characters stand before it and it is not the line's last character;
/// later separators are never tried. The value ends before the line's last
/// character, which is dropped whatever it is.
[[nodiscard]] std::optional<Pair> splitPair(std::string_view line, char separator);

/// Why a line has no pair.
enum class NoPair {
  NoSeparator,    // the line holds no separator
  ShortKey,       // fewer than two characters stand before the first one
  SeparatorLast,  // the first one is the line's last character, which is dropped
};

/// Why a line of `lineSize` characters whose first separator stands at
/// `separatorAt` (npos when it has none) has no pair; nothing when it has
/// one. The rule of splitPair, for a caller that knows a line only by these
/// two numbers.
[[nodiscard]] constexpr std::optional<NoPair> whyNoPair(std::size_t separatorAt, std::size_t lineSize) {
  if (separatorAt == std::string_view::npos) return NoPair::NoSeparator;
  if (separatorAt < 2) return NoPair::ShortKey;
  if (separatorAt + 1 == lineSize) return NoPair::SeparatorLast;
  return std::nullopt;
}

}  // namespace stpconv
