// The fast path through a batch of lines, built for every kind of processor
// the program supports and chosen once for the one it runs on.
#pragma once

#include <span>

#include "convert/rules.h"

namespace stpconv {

/// How far a fast conversion got: the lines before `stop` are converted and
/// their output ends at `outputEnd`. The lines from `stop` on need the slow
/// path (a line that holds a NUL byte).
struct FastPathStop {
  char* stop;
  char* outputEnd;
};

/// The fast conversions of the lines of [from, to), which must follow an
/// LF. The lines they reach give exactly the output of the rules.
struct FastPath {
  const char* name;
  /// TYP and CSV, in place: the output goes from `from` on.
  FastPathStop (*keyValueLines)(char* from, char* to, char separator);
  /// ZTP after the file's first line: the output goes to `out`.
  FastPathStop (*ztpLines)(char* from, char* to, char* out);
  /// WTW: the output goes to `out`; `pairing` carries an open pair in and out.
  FastPathStop (*wtwLines)(char* from, char* to, char* out, WtwPairing& pairing);
};

/// The fast path for the processor the program runs on.
[[nodiscard]] const FastPath& chosenFastPath();
/// Every fast path this processor can run, to check them against each other.
[[nodiscard]] std::span<const FastPath* const> runnableFastPaths();

#if defined(STPCONV_AVX2_PATH)
/// The build for processors with AVX2, BMI and POPCNT (fast_path_avx2.cpp).
extern const FastPath kAvx2FastPath;
#endif

}  // namespace stpconv
