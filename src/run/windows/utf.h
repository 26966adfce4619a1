// How names cross between the program, whose names are UTF-8 bytes, and Windows, whose names are
// UTF-16. Every conversion grows its result fallibly, so that a name too long for memory is a
// failure to report, as on Linux, never an abort.
#pragma once

#include <string_view>

#include "memory/fallible_string.h"

namespace stpconv::platform {

/// Names in the system's own form, UTF-16.
using WideString = FallibleString<wchar_t>;

[[nodiscard]] constexpr bool isHighSurrogate(unsigned c) { return c >= 0xD800 && c <= 0xDBFF; }
[[nodiscard]] constexpr bool isLowSurrogate(unsigned c) { return c >= 0xDC00 && c <= 0xDFFF; }

/// Makes `utf8` the UTF-8 form of `wide`. A surrogate without its partner,
/// which Windows allows in a name, becomes the three bytes that
/// `wideFromUtf8` turns back into it, so that every name round-trips. False
/// when no memory can be had; `utf8` then holds the part converted.
[[nodiscard]] bool utf8FromWide(std::wstring_view wide, ByteString& utf8);
/// Makes `wide` the UTF-16 form of `utf8` (with surrogates written as above);
/// false for bytes that are not UTF-8, or when no memory can be had: errno
/// says which (EILSEQ, ENOMEM).
[[nodiscard]] bool wideFromUtf8(std::string_view utf8, WideString& wide);

}  // namespace stpconv::platform
