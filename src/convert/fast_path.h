// The fast path through a batch of lines, built for every kind of processor
// the program supports and chosen once for the one it runs on.
#pragma once

#include <span>

#include "convert/rules.h"
#include "text/processor.h"

namespace stpconv {

/// How far a fast conversion got: the lines before `unconverted` are
/// converted, and their output ends at `outputEnd`. The lines from
/// `unconverted` on need the slow path (a line that holds a NUL byte).
struct FastPathResult {
  char* unconverted;
  char* outputEnd;
};

/// The fast conversions of the lines of [from, to), which must follow an
/// LF. The lines they reach give exactly the output of the rules.
struct FastPath {
  const char* name;
  /// TYP and CSV, in place: the output goes from `from` on.
  FastPathResult (*keyValueLines)(char* from, char* to, char separator);
  /// ZTP after the file's first line: the output goes to `out`.
  FastPathResult (*ztpLines)(char* from, char* to, char* out);
  /// WTW: the output goes to `out`; `pairing` carries an open pair in and out.
  FastPathResult (*wtwLines)(char* from, char* to, char* out, WtwPairing& pairing);
};

/// The fast path for the processor the program runs on: the last of
/// `runnableFastPaths()`.
[[nodiscard]] const FastPath& chosenFastPath();
/// Every build of the fast path this processor can run, the portable one
/// first and the fastest last, to check them against each other.
[[nodiscard]] std::span<const FastPath* const> runnableFastPaths();

/// The builds (fast_path_<build>.cpp): the portable one is in every program.
extern const FastPath kPortableFastPath;
#if defined(STPCONV_SSE2_PATH)
extern const FastPath kSse2FastPath;
#endif
#if defined(STPCONV_AVX2_PATH)
extern const FastPath kAvx2FastPath;
#endif

}  // namespace stpconv
