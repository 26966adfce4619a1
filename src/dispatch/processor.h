// What the processor running the program can run.
#pragma once

#include "dispatch/target.h"

namespace stpconv {

/// True when the processor running the program can run the AVX2 build: it
/// has every one of the features, and the system saves the AVX registers.
/// The answer is the same wherever it is asked.
inline bool processorRunsAvx2() {
#if defined(STPCONV_AVX2_PATH)
#define STPCONV_PROCESSOR_HAS(feature) &&__builtin_cpu_supports(#feature)
  __builtin_cpu_init();
  return true STPCONV_AVX2_FEATURES(STPCONV_PROCESSOR_HAS, STPCONV_PROCESSOR_HAS);
#undef STPCONV_PROCESSOR_HAS
#else
  return false;
#endif
}

}  // namespace stpconv
