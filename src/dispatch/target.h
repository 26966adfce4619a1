// The processor-specific builds, said once: which builds this program has,
// the features each needs, and which one the file being compiled is for.
//
// There are up to three builds of the fast path (convert/fast_path_kernels.cpp,
// compiled once per build): the portable one, with plain integer arithmetic,
// in every program; SSE2 in every x86-64 program, and in the page's
// WebAssembly when it is built with SIMD (which Emscripten translates the
// SSE2 intrinsics to); AVX2 in x86-64 programs too, chosen at run time only
// where the processor has its features. Each build lives in a namespace of
// its own, so that builds for different processors sit side by side in one
// program without ever standing in for each other.
//
// Which build a file is compiled for is the build system's choice, made on
// the compiler's command line (STPCONV_TARGET_<BUILD>), so every header of
// the file sees the same one from its first line, whatever the order of
// inclusion. A file that names none is compiled for the build every
// processor of its kind runs: SSE2 on x86-64, the portable one elsewhere.
#pragma once

#if defined(__x86_64__) && !defined(STPCONV_PORTABLE)
#include <immintrin.h>
#define STPCONV_SSE2_PATH 1
#define STPCONV_AVX2_PATH 1
#elif defined(__wasm_simd128__) && defined(__SSE2__) && !defined(STPCONV_PORTABLE)
#include <emmintrin.h>
#define STPCONV_SSE2_PATH 1
#endif

#if defined(STPCONV_TARGET_PORTABLE) + defined(STPCONV_TARGET_SSE2) + defined(STPCONV_TARGET_AVX2) > 1
#error "a file is compiled for one build of the fast path at most"
#endif

// STPCONV_TARGET_BUILT: the file's build is one this program has; a kernel
// file compiled for one it does not have compiles to nothing.
#if defined(STPCONV_TARGET_AVX2)
#define STPCONV_ISA avx2
#if defined(STPCONV_AVX2_PATH)
#define STPCONV_TARGET_BUILT 1
#endif
#elif defined(STPCONV_TARGET_SSE2)
#define STPCONV_ISA sse2
#if defined(STPCONV_SSE2_PATH)
#define STPCONV_TARGET_BUILT 1
#endif
#elif defined(STPCONV_TARGET_PORTABLE) || !defined(STPCONV_SSE2_PATH)
#define STPCONV_ISA portable
#define STPCONV_TARGET_PORTABLE 1
#define STPCONV_TARGET_BUILT 1
#else
#define STPCONV_ISA sse2
#define STPCONV_TARGET_SSE2 1
#define STPCONV_TARGET_BUILT 1
#endif

#define STPCONV_TEXT_OF(...) #__VA_ARGS__
/// Its argument, macros expanded, as a string literal.
#define STPCONV_TEXT(...) STPCONV_TEXT_OF(__VA_ARGS__)

/// The features the AVX2 build is compiled for, and that a processor must
/// have to run it. `first` and `then` are applied to each feature's name.
#define STPCONV_AVX2_FEATURES(first, then) first(avx2) then(bmi) then(bmi2) then(popcnt)

#define STPCONV_FEATURE_FIRST(feature) #feature
#define STPCONV_FEATURE_THEN(feature) "," #feature
/// "avx2,bmi,bmi2,popcnt", as a target attribute takes it.
#define STPCONV_AVX2_TARGET STPCONV_AVX2_FEATURES(STPCONV_FEATURE_FIRST, STPCONV_FEATURE_THEN)

// In a file compiled for the AVX2 build, every function defined between
// these two marks is compiled for the AVX2 features, and nothing else is.
// Each header of the build wraps its own definitions in them, after its own
// includes. A whole file built with -mavx2 would also build every inline
// function it uses from a library header (std::popcount, say) for AVX2, and
// the linker may keep that copy for the rest of the program.
#if !defined(STPCONV_TARGET_AVX2)
#define STPCONV_TARGET_REGION_BEGIN
#define STPCONV_TARGET_REGION_END
#elif defined(__clang__)
#define STPCONV_TARGET_REGION_BEGIN \
  _Pragma(STPCONV_TEXT(clang attribute push(__attribute__((target(STPCONV_AVX2_TARGET))), apply_to = function)))
#define STPCONV_TARGET_REGION_END _Pragma("clang attribute pop")
#else
#define STPCONV_TARGET_REGION_BEGIN _Pragma("GCC push_options") _Pragma(STPCONV_TEXT(GCC target(STPCONV_AVX2_TARGET)))
#define STPCONV_TARGET_REGION_END _Pragma("GCC pop_options")
#endif

// For the few small functions on the hot path that the compiler would
// otherwise call once per chunk.
#define STPCONV_ALWAYS_INLINE inline __attribute__((always_inline))
