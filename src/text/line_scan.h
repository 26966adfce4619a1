// Finding line ends and separators 64 bytes at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/byte_chunks.h"

namespace stpconv {
inline namespace STPCONV_ISA {

/// Where each of a run of lines ends, and where each one's first separator
/// stands (or its LF, when it has none), gathered 64 bytes at a time before
/// the lines are looked at one by one.
struct LineMarks {
  static constexpr std::size_t kLines = 1024;  // per round; 64 more for a chunk of nothing but LFs
  const char* ends[kLines + 64];
  const char* stops[kLines + 64];
};

/// Appends the position of every set bit of `bits`, counted from `base`.
/// Most chunks hold one or two marks: three positions are written whatever
/// their number, so that only a chunk with more than three takes a branch
/// that depends on the data (three measured faster than two or four). Needs
/// 64 entries of room.
STPCONV_ALWAYS_INLINE void appendPositions(const char** out, std::size_t& count, const char* base, std::uint64_t bits) {
  const auto found = static_cast<std::size_t>(countBits(bits));
  const char** at = out + count;
  for (int i = 0; i < 3; ++i) {
    at[i] = base + std::countr_zero(bits | (std::uint64_t{1} << 63));
    bits &= bits - 1;
  }
  if (found > 3) {
    for (at += 3; bits != 0; bits &= bits - 1) *at++ = base + std::countr_zero(bits);
  }
  count += found;
}

/// Calls `onLine(begin, stop, lf)` for each line of [from, to) in order: `lf`
/// at the line's LF, and `stop` at its first separator byte, or at its LF
/// when it has none (then `stop` is `lf`, and separators are looked for only
/// when `kWithSeparators`). `to` must follow an LF, and 64 bytes from any
/// point before it must be readable. A line that holds a NUL needs the slow
/// path, so the scan stops before the first 64 bytes that hold one and
/// returns the start of the first line not reported: `to` when all were.
/// `onLine` may rewrite the bytes of its line and of the lines before it.
template <bool kWithSeparators, typename OnLine>
char* scanLines(char* from, char* const to, char separator, OnLine&& onLine) {
  constexpr std::ptrdiff_t kChunk = 64;
  LineMarks marks;
  char* lineStart = from;
  char* at = from;
  std::size_t stops = 0;
  // Set while the line that runs into the next chunk has not met its stop.
  std::uint64_t looking = 1;
  bool metNul = false;
  while (at < to && !metNul) {
    std::size_t ends = 0;
    for (; at < to && ends < LineMarks::kLines; at += kChunk) {
      const char* chunk = at;
      char tail[kChunk];  // the last few bytes, padded with one that is none of those looked for
      if (to - at < kChunk) {
        std::memset(tail, ' ', sizeof tail);
        std::memcpy(tail, at, static_cast<std::size_t>(to - at));
        chunk = tail;
      }
      if (holdsNul64(chunk)) {
        metNul = true;
        break;
      }
      const std::uint64_t lineEnds = bytesEqual64(chunk, '\n');
      if constexpr (kWithSeparators) {
        // Each line's stop in one addition: from every line start a carry runs
        // over the bytes that are neither separator nor LF and sets the first
        // one that is. It never runs into the next line, since the LF stops it.
        const std::uint64_t marksHere = bytesEqual64(chunk, separator) | lineEnds;
        unsigned long long reached = 0;
        const bool carriedOut = __builtin_uaddll_overflow(~marksHere, (lineEnds << 1) | looking, &reached);
        appendPositions(marks.stops, stops, at, reached & marksHere);
        looking = (lineEnds >> 63) | static_cast<std::uint64_t>(carriedOut);
      }
      appendPositions(marks.ends, ends, at, lineEnds);
    }
    for (std::size_t i = 0; i < ends; ++i) {
      char* const lf = const_cast<char*>(marks.ends[i]);
      onLine(lineStart, kWithSeparators ? const_cast<char*>(marks.stops[i]) : lf, lf);
      lineStart = lf + 1;
    }
    if constexpr (kWithSeparators) {
      // The line still open may have met its stop already: it leads the next round.
      marks.stops[0] = marks.stops[ends];
      stops -= ends;
    }
  }
  return lineStart;
}

/// The last LF in [from, to), or null when there is none. Searches from the
/// end, so a block of short lines is searched only at its end.
inline const char* findLastLineEnd(const char* from, const char* to) {
  constexpr std::ptrdiff_t kChunk = 64;
  while (to - from >= kChunk) {
    to -= kChunk;
    const std::uint64_t lineEnds = bytesEqual64(to, '\n');
    if (lineEnds != 0) return to + (63 - std::countl_zero(lineEnds));
  }
  while (to != from) {
    if (*--to == '\n') return to;
  }
  return nullptr;
}

}  // namespace STPCONV_ISA
}  // namespace stpconv
