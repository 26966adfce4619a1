// The split of a line into a key and a value at a separator: the one rule of which lines have a
// pair, for the conversion, its fast path and the census alike.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "convert/pass_over.h"

namespace stpconv {

/// A line split at its separator; the value without the line's last character.
struct Pair {
  std::string_view key;
  std::string_view value;
};

/// Why a line of `lineSize` characters whose first separator stands at `separatorAt` has no
/// pair; nothing when it has one. A separator at or past the line's end (npos, say) is none. A
/// pair needs at least two characters before the separator, and the separator must not be the
/// line's last character, which is dropped whatever it is. Later separators are never tried.
[[nodiscard]] constexpr std::optional<PassOverReason> whyNoPair(std::size_t separatorAt, std::size_t lineSize) {
  if (separatorAt >= lineSize) return PassOverReason::NoSeparator;
  if (separatorAt < 2) return PassOverReason::ShortKey;
  if (separatorAt + 1 == lineSize) return PassOverReason::SeparatorLast;
  return std::nullopt;
}

/// Whether such a line has a pair.
[[nodiscard]] constexpr bool hasPair(std::size_t separatorAt, std::size_t lineSize) {
  return !whyNoPair(separatorAt, lineSize).has_value();
}

/// Splits `line` at its first `separator`, when it has a pair: the value ends before the line's
/// last character.
[[nodiscard]] std::optional<Pair> splitPair(std::string_view line, char separator);

}  // namespace stpconv
