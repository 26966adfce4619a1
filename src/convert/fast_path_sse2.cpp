// The SSE2 build of the fast path, which every x86-64 processor runs.
#include "text/processor.h"

#if defined(STPCONV_SSE2_PATH)
#include "convert/fast_path_kernels.h"

namespace stpconv {

const FastPath kSse2FastPath = sse2::kernels::kFastPath;

}  // namespace stpconv
#endif
