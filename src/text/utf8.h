// Whether bytes are UTF-8 exactly as the standard has it: no overlong forms, no surrogates,
// nothing past U+10FFFF. Text decoded and encoded again gives back such bytes unchanged, and no
// others.
#pragma once

#include <cstddef>
#include <string_view>

namespace stpconv {

[[nodiscard]] constexpr bool isUtf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t more = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the byte after the lead
    if (lead < 0x80) {
      ++at;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      if (lead == 0xE0) low = 0xA0;   // else overlong
      if (lead == 0xED) high = 0x9F;  // else a surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      if (lead == 0xF0) low = 0x90;   // else overlong
      if (lead == 0xF4) high = 0x8F;  // else past U+10FFFF
    } else {
      return false;
    }
    if (bytes.size() - at <= more) return false;
    for (std::size_t i = 1; i <= more; ++i) {
      const auto next = static_cast<unsigned char>(bytes[at + i]);
      if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return false;
    }
    at += more + 1;
  }
  return true;
}

}  // namespace stpconv
