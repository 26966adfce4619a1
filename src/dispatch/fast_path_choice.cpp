#include "dispatch/fast_path_choice.h"

#include "dispatch/processor.h"

namespace stpconv {
namespace {

// Every processor of this kind runs all but the last; the last only where
// the processor has the AVX2 features.
constexpr const FastPath* kBuilt[] = {
    &builds::portable::kFastPath,
#if defined(STPCONV_SSE2_PATH)
    &builds::sse2::kFastPath,
#endif
#if defined(STPCONV_AVX2_PATH)
    &builds::avx2::kFastPath,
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
