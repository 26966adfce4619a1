#include "convert/fast_path_choice.h"

#include "dispatch/processor.h"

namespace stpconv {
namespace {

// The builds this program has, slowest first. The processor runs every one
// of them but the AVX2 build, which only x86-64 programs have: that one only
// where it has the build's features.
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

// Asked again at every call, which costs a few loads: a saved answer would
// need a guard (or an order of initialisation) for a question asked once or
// twice a run.
std::size_t runnableCount() { return std::size(kBuilt) - (processorRunsAvx2() ? 0 : kNeedAvx2); }

}  // namespace

std::span<const FastPath* const> runnableFastPaths() { return {kBuilt, runnableCount()}; }

const FastPath& chosenFastPath() { return *kBuilt[runnableCount() - 1]; }

}  // namespace stpconv
