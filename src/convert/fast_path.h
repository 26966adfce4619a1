// The fast path through a batch of lines: what each build of it does.
#pragma once

#include <cstddef>


namespace stpconv {

/// How far a fast conversion got: the lines before `unconverted` are
/// converted, and their output ends at `outputEnd`. The lines from
/// `unconverted` on are left to the slow path: from the first that holds a
/// NUL byte, or from a WTW pair's first line whose second is not among them.
struct FastPathResult {
  char* unconverted;
  char* outputEnd;
};

/// The fast conversions of the lines of [from, to), which must follow an
/// LF, in a block that keeps the margins of InPlace (text/in_place.h). The
/// lines they reach give exactly the output of the rules, formed where the
/// lines lie.
struct FastPath {
  const char* name;
  /// TYP and CSV: the output goes from `from` on.
  FastPathResult (*keyValueLines)(char* from, char* to, char separator);
  /// ZTP after the file's first line: the output goes from `out` on, which
  /// must lie at least InPlace::kOutputLag bytes before `from`.
  FastPathResult (*ztpLines)(char* from, char* to, char* out);
  /// WTW: as ZTP, from a line that no pair waits for.
  FastPathResult (*wtwLines)(char* from, char* to, char* out);
#if defined(STPCONV_COUNT_KERNEL_RUNS)
  /// In test builds: how many times this build's conversions have run, so
  /// that a test can tell which build did the work.
  std::size_t (*runs)();
#endif
};

}  // namespace stpconv
