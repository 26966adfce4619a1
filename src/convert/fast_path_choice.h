// Choosing the build of the fast path for the processor the program runs on.
#pragma once

#include <span>

#include "convert/fast_path.h"
#include "dispatch/target.h"

namespace stpconv {

/// The fast path for the processor the program runs on: the last of
/// `runnableFastPaths()`.
[[nodiscard]] const FastPath& chosenFastPath();
/// Every build of the fast path this processor can run, the portable one
/// first and the fastest last, to check them against each other.
[[nodiscard]] std::span<const FastPath* const> runnableFastPaths();

// The builds (fast_path_kernels.cpp, compiled once per build), by the name of
// each build's own namespace: the portable one is in every program.
namespace builds {
namespace portable {
extern const FastPath kFastPath;
}
#if defined(STPCONV_SSE2_PATH)
namespace sse2 {
extern const FastPath kFastPath;
}
#endif
#if defined(STPCONV_AVX2_PATH)
namespace avx2 {
extern const FastPath kFastPath;
}
#endif
}  // namespace builds

}  // namespace stpconv
