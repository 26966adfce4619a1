#include "convert/fast_path.h"

namespace stpconv {
namespace {

// Every processor of this kind runs all but the last; the last only where
// the processor has the AVX2 features.
constexpr const FastPath* kBuilt[] = {
    &kPortableFastPath,
#if defined(STPCONV_SSE2_PATH)
    &kSse2FastPath,
#endif
#if defined(STPCONV_AVX2_PATH)
    &kAvx2FastPath,
#endif
};

#if defined(STPCONV_AVX2_PATH)
constexpr std::size_t kNeedAvx2 = 1;
#else
constexpr std::size_t kNeedAvx2 = 0;
#endif

}  // namespace

std::span<const FastPath* const> runnableFastPaths() {
  static const std::size_t runnable = std::size(kBuilt) - (processorRunsAvx2() ? 0 : kNeedAvx2);
  return {kBuilt, runnable};
}

const FastPath& chosenFastPath() {
  static const FastPath& chosen = *runnableFastPaths().back();
  return chosen;
}

}  // namespace stpconv
