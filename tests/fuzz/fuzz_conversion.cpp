// Arbitrary bytes through one file type's conversion: the program's own loop,
// fed in arbitrary reads through an arbitrary block size, must give exactly
// the bytes of the plain reference conversion, with every fast path that
// this processor runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "reference_conversion.h"
#include "stream_conversion.h"

#ifndef FUZZ_FILE_TYPE
#error "FUZZ_FILE_TYPE names the file type under test"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr auto type = static_cast<stpconv::FileType>(FUZZ_FILE_TYPE);
  // The first two bytes choose how the input is cut into reads and blocks.
  const std::size_t read = 1 + (size > 0 ? data[0] : 0) % 97;
  const std::size_t block = 1 + (size > 1 ? data[1] : 0) * 3;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::string reference = stpconv::testing::referenceConversion(type, input);
  for (const stpconv::FastPath* fastPath : stpconv::runnableFastPaths()) {
    if (reference != stpconv::testing::convertInPieces(type, input, read, block, *fastPath)) std::abort();
    if (reference != stpconv::testing::convertInPieces(type, input, size + 1, size + 1, *fastPath)) std::abort();
  }
  return 0;
}
