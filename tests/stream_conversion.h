// The program's own conversion, fed from memory in reads of a chosen size,
// through a block of a chosen size, into a string.
#pragma once

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "convert/fast_path_choice.h"
#include "core/conversion.h"

namespace stpconv::testing {

/// The name that chooses `type`, as an extension without its dot.
inline std::string_view typeNameOf(FileType type) {
  switch (type) {
    case FileType::Ztp:
      return "ztp";
    case FileType::Wtw:
      return "wtw";
    case FileType::Typ:
      return "typ";
    case FileType::Csv:
      break;
  }
  return "csv";
}

/// How the conversion is fed.
struct Feeding {
  std::size_t readSize = std::numeric_limits<std::size_t>::max();
  std::size_t blockSize = BatchStream::kBlockSize;
  const FastPath* fastPath = nullptr;  // the processor's fastest
  bool releaseMemory = false;          // lets go of spare memory before every read, as Node does
};

/// Converts `input` as a conversion of bytes of `type`, fed as `feeding` says: the output, or a
/// word on why there is none.
inline std::string convertFed(FileType type, std::string_view input, const Feeding& feeding) {
  Conversion conversion(Conversion::OfType{typeNameOf(type)},
                        {.blockSize = feeding.blockSize, .fastPath = feeding.fastPath});
  std::string output;
  for (;;) {
    switch (conversion.step()) {
      case Conversion::Step::ReadInput: {
        if (input.empty()) {
          conversion.inputEnded();
          break;
        }
        if (feeding.releaseMemory) conversion.releaseSpareMemory();
        const std::span<char> space = conversion.readSpace(feeding.readSize);
        if (space.empty()) return "(no memory)";
        const std::size_t n = std::min(space.size(), input.size());
        std::memcpy(space.data(), input.data(), n);
        input.remove_prefix(n);
        conversion.inputRead(n);
        break;
      }
      case Conversion::Step::WriteOutput:
        output += conversion.output();
        conversion.outputWritten(true);
        break;
      case Conversion::Step::Finished:
        return output;
      default:
        return "(failed: " + std::string(conversion.failure().message) + ")";
    }
  }
}

inline std::string convertInPieces(FileType type, std::string_view input,
                                   std::size_t readSize = std::numeric_limits<std::size_t>::max(),
                                   std::size_t blockSize = BatchStream::kBlockSize,
                                   const FastPath& fastPath = chosenFastPath()) {
  return convertFed(type, input, {.readSize = readSize, .blockSize = blockSize, .fastPath = &fastPath});
}

}  // namespace stpconv::testing
