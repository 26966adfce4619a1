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
/// LF. The lines they reach give exactly the output of the rules, formed
/// where the lines lie. 64 bytes past `to` must be readable.
struct FastPath {
  const char* name;
  /// TYP and CSV: the output goes from `from` on.
  FastPathResult (*keyValueLines)(char* from, char* to, char separator);
  /// ZTP after the file's first line: the output goes from `out` on, which
  /// must lie at least kOutputLag bytes before `from`.
  FastPathResult (*ztpLines)(char* from, char* to, char* out);
  /// WTW: as ZTP; `pairing` carries an open pair in and out.
  FastPathResult (*wtwLines)(char* from, char* to, char* out, WtwPairing& pairing);
};

/// How far the output of ZTP and WTW lines is kept before their input: their
/// fields change places, and are copied 64 bytes at a time; with the output
/// this far behind, what a copy writes past a field lands on bytes of its
/// line already read, never on the lines after it.
inline constexpr std::size_t kOutputLag = 64;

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
