#include "convert/split_pair.h"

namespace stpconv {

std::optional<Pair> splitPair(std::string_view line, char separator) {
  const std::size_t p = line.find(separator);
  if (!hasPair(p, line.size())) return std::nullopt;
  // p + 2 <= size here, so the value may be empty but never runs past the line.
  std::string_view value = line;
  value.remove_prefix(p + 1);
  value.remove_suffix(1);
  return Pair{line.substr(0, p), value};
}

}  // namespace stpconv
