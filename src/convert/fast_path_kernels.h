// The fast path's conversions, compiled once for each build of the fast path
// (text/processor.h), in that build's namespace. Only the files that build a
// fast path include this, each once.
#pragma once

#include <cstring>
#include <string_view>

#include "convert/fast_path.h"
#include "text/line_writer.h"
#include "text/line_scan.h"
#include "text/text_line.h"

// Every entry point inlines all it calls: one function per conversion, with
// nothing called per line.
#define STPCONV_FAST_PATH_ENTRY __attribute__((flatten))

namespace stpconv {
inline namespace STPCONV_ISA {
namespace kernels {

// The pair rule of splitPair for a line whose first separator, or LF when it
// has none, is `stop`: at least two bytes before the separator, and the
// separator not the line's last byte.
STPCONV_ALWAYS_INLINE bool isPair(const char* begin, const char* stop, const char* lf) {
  return stop - begin >= 2 && lf - stop >= 2;
}

// Fields are mostly short and of any length, so a short one is copied as 64
// bytes: a fixed-size copy costs less than a branch on its length would.
// What lands past the field is overwritten by what follows it; the block and
// the output room both keep slack for it.
STPCONV_ALWAYS_INLINE char* putField(char* to, const char* from, std::size_t size) {
  if (size <= 64) {
    copy64(to, from);
  } else {
    std::memcpy(to, from, size);
  }
  return to + size;
}

STPCONV_ALWAYS_INLINE char* putLineEnd(char* to) {
  to[0] = '\r';
  to[1] = '\n';
  return to + 2;
}

// A pair's separator becomes its TAB and its last byte the CR, so its output
// has exactly its length and stays where it is. The lines passed over are
// closed up by moving the lines kept after them forward, a run at a time.
STPCONV_FAST_PATH_ENTRY inline FastPathResult keyValueLines(char* from, char* to, char separator) {
  char* kept = from;  // where the next kept bytes go
  char* run = from;   // the lines kept since the last one passed over
  auto closeRun = [&](char* runEnd) {
    if (kept != run) std::memmove(kept, run, static_cast<std::size_t>(runEnd - run));
    kept += runEnd - run;
  };
  char* const stop = scanLines<true>(from, to, separator, [&](char* begin, char* separatorAt, char* lf) {
    if (isPair(begin, separatorAt, lf)) {
      *separatorAt = '\t';
      lf[-1] = '\r';
      return;
    }
    closeRun(begin);
    run = lf + 1;
  });
  closeRun(stop);
  return {stop, kept};
}

// ZTP puts the value before the key, so lines are formed apart from the input.
STPCONV_FAST_PATH_ENTRY inline FastPathResult ztpLines(char* from, char* to, char* out) {
  char* const stop = scanLines<true>(from, to, ',', [&](char* begin, char* comma, char* lf) {
    if (!isPair(begin, comma, lf)) return;
    out = putField(out, comma + 1, static_cast<std::size_t>(lf - comma - 2));
    *out++ = '\t';
    out = putField(out, begin, static_cast<std::size_t>(comma - begin));
    out = putLineEnd(out);
  });
  return {stop, out};
}

STPCONV_FAST_PATH_ENTRY inline FastPathResult wtwLines(char* from, char* to, char* out, WtwPairing& pairing) {
  char* const stop = scanLines<false>(from, to, '\0', [&](char* begin, char*, char* lf) {
    const std::string_view line(begin, static_cast<std::size_t>(lf - begin));
    if (!pairing.offer(line)) return;
    const std::string_view first = lineBody(pairing.firstLine());
    const std::string_view second = lineBody(line);
    out = putField(out, second.data(), second.size());
    *out++ = '\t';
    out = putField(out, first.data(), first.size());
    out = putLineEnd(out);
  });
  return {stop, out};
}

#define STPCONV_NAME_OF(isa) #isa
#define STPCONV_NAME(isa) STPCONV_NAME_OF(isa)
constexpr FastPath kFastPath{STPCONV_NAME(STPCONV_ISA), keyValueLines, ztpLines, wtwLines};

}  // namespace kernels
}  // namespace STPCONV_ISA
}  // namespace stpconv
