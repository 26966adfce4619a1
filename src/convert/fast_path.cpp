#include "convert/fast_path.h"

#include "convert/fast_path_kernels.h"

namespace stpconv {
namespace {

// The build every processor of this kind runs first, then the faster ones.
constexpr const FastPath* kBuilt[] = {
    &kernels::kFastPath,
#if defined(STPCONV_AVX2_PATH)
    &kAvx2FastPath,
#endif
};

}  // namespace

std::span<const FastPath* const> runnableFastPaths() {
  static const std::size_t runnable = processorRunsAvx2() ? std::size(kBuilt) : 1;
  return {kBuilt, runnable};
}

const FastPath& chosenFastPath() {
  static const FastPath& chosen = *runnableFastPaths().back();
  return chosen;
}

}  // namespace stpconv
