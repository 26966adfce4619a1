// The build of the fast path for processors with the AVX2 features
// (text/processor.h), chosen at run time only where the processor has them.
// It takes 25-40 % less time to convert than the SSE2 build
// (bench/micro_benchmarks), most of it from POPCNT and TZCNT in the gathering
// of line ends. Only the functions of its own namespace are compiled for
// those features: a test disassembles the program to check that nothing
// else is.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "convert/fast_path.h"
#include "text/line_writer.h"
#include "text/text_line.h"

#if defined(STPCONV_AVX2_PATH)
#if defined(STPCONV_ISA)
#error "the fast path's own headers must be included first inside the AVX2 region"
#endif

STPCONV_AVX2_REGION_BEGIN
#define STPCONV_ISA_AVX2 1
#include "convert/fast_path_kernels.h"
STPCONV_AVX2_REGION_END

namespace stpconv {

const FastPath kAvx2FastPath = avx2::kernels::kFastPath;

}  // namespace stpconv
#endif
