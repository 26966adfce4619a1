// What the processor-specific code is built for, said once: the features of
// the AVX2 build, which both the region that compiles it and the run-time
// check use, and which builds exist in this program.
//
// There are up to three builds of the fast path (convert/fast_path_*.cpp):
// the portable one, with plain integer arithmetic, in every program; SSE2 in
// every x86-64 program; AVX2 in x86-64 programs too, chosen at run time only
// where the processor has its features. Each build lives in a namespace of
// its own (byte_chunks.h), so that builds for different processors sit side
// by side in one program without ever standing in for each other.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && !defined(STPCONV_PORTABLE)
#include <immintrin.h>
#define STPCONV_SSE2_PATH 1
#define STPCONV_AVX2_PATH 1
#endif

/// The features the AVX2 build is compiled for, and that a processor must
/// have to run it. `first` and `then` are applied to each feature's name.
#define STPCONV_AVX2_FEATURES(first, then) first(avx2) then(bmi) then(bmi2) then(popcnt)

#define STPCONV_TEXT_OF(...) #__VA_ARGS__
#define STPCONV_TEXT(...) STPCONV_TEXT_OF(__VA_ARGS__)
#define STPCONV_FEATURE_FIRST(feature) #feature
#define STPCONV_FEATURE_THEN(feature) "," #feature
/// "avx2,bmi,bmi2,popcnt", as a target attribute takes it.
#define STPCONV_AVX2_TARGET STPCONV_AVX2_FEATURES(STPCONV_FEATURE_FIRST, STPCONV_FEATURE_THEN)

// Every function defined between these two marks is compiled for the AVX2
// features, and nothing else is. A whole file built with -mavx2 would also
// build every inline function it uses from a header (std::popcount, say) for
// AVX2, and the linker may keep that copy for the rest of the program. So
// everything the region uses from outside the build's own namespace must be
// included before it begins.
#if defined(__clang__)
#define STPCONV_AVX2_REGION_BEGIN \
  _Pragma(STPCONV_TEXT(clang attribute push(__attribute__((target(STPCONV_AVX2_TARGET))), apply_to = function)))
#define STPCONV_AVX2_REGION_END _Pragma("clang attribute pop")
#else
#define STPCONV_AVX2_REGION_BEGIN _Pragma("GCC push_options") _Pragma(STPCONV_TEXT(GCC target(STPCONV_AVX2_TARGET)))
#define STPCONV_AVX2_REGION_END _Pragma("GCC pop_options")
#endif

namespace stpconv {

/// True when the processor running the program can run the AVX2 build: it
/// has every one of the features, and the system saves the AVX registers.
/// The answer is the same wherever it is asked; ask once.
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
