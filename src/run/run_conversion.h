// The whole life of one conversion.
#pragma once

#include <span>
#include <string_view>

namespace stpconv {

/// Converts the file named by the first argument, or by the name typed at
/// the prompt when there is none. Failures are reported on the console and
/// followed by the closing wait. Always yields the exit status 0.
/// `firstArgumentHeldWhole` is false when the system could hand over only a
/// part of the first argument (Windows, with no memory to convert it): that
/// part is reported as a name that cannot be opened, and never opened.
[[nodiscard]] int runConversion(std::span<const std::string_view> arguments, bool firstArgumentHeldWhole = true);

}  // namespace stpconv
