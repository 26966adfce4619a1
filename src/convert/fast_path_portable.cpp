// The portable build of the fast path: plain integer arithmetic, which every
// processor runs. It is the one an arm64 program chooses, and the twin the
// tests check the others against on x86-64.
#define STPCONV_ISA_PORTABLE 1
#include "convert/fast_path_kernels.h"

namespace stpconv {

const FastPath kPortableFastPath = portable::kernels::kFastPath;

}  // namespace stpconv
