// The output file's name, formed from the input's.
#pragma once

#include <cstddef>
#include <string_view>

#include "memory/fallible_string.h"

namespace stpconv {

/// What follows the stem of every output file's name.
inline constexpr std::string_view kOutputExtension = ".stp";

/// Makes `outputName` the output file's name: `inputFileName` without its
/// last `extensionLength` bytes, followed by kOutputExtension. False when no
/// memory can be had for it.
[[nodiscard]] bool makeOutputName(std::string_view inputFileName, std::size_t extensionLength, ByteString& outputName);

}  // namespace stpconv
