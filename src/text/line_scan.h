// Finding line ends and separators 64 bytes at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/byte_chunks.h"

namespace stpconv {
inline namespace STPCONV_ISA {

/// Appends the position of every set bit of `bits`, counted from `base`.
/// `kAlways` positions are written whatever their number, so that only a
/// chunk with more marks than that takes a branch that depends on the data.
/// Needs 64 entries of room.
template <int kAlways>
STPCONV_ALWAYS_INLINE void appendPositions(char** out, std::size_t& count, char* base, std::uint64_t bits) {
  const auto found = static_cast<std::size_t>(countBits(bits));
  char** at = out + count;
  for (int i = 0; i < kAlways; ++i) {
    at[i] = base + lowestBitOrAny(bits);
    bits &= bits - 1;
  }
  if (found > kAlways) {
    for (at += kAlways; bits != 0; bits &= bits - 1) *at++ = base + std::countr_zero(bits);
  }
  count += found;
}

/// Finds the lines of [from, to) a round at a time: where each line ends, and
/// where its first separator stands, or its LF when it has none (then the
/// stop is the LF, and separators are looked for only when
/// `kWithSeparators`). The marks are gathered 64 bytes at a time before the
/// lines are looked at one by one, so that the caller's loop over them holds
/// its own state in registers. `to` must follow an LF, and 64 bytes from any
/// point before it must be readable. A line that holds a NUL needs the slow
/// path, so the scan stops before the first 64 bytes that hold one. The
/// caller may rewrite the bytes of the lines found and of those before them.
template <bool kWithSeparators>
class LineScanner {
 public:
  static constexpr std::size_t kLinesPerRound = 1024;  // and up to 63 more, for a chunk of nothing but LFs

  // The marks are written by each round before they are read: nothing to set up.
  // cppcheck-suppress uninitMemberVar
  LineScanner(char* from, char* to, char separator) : at_(from), to_(to), separator_(separator), unreported_(from) {}

  /// Gathers the next round of lines; false when there are none left.
  [[nodiscard]] bool nextRound() {
    if (lines_ != 0) unreported_ = ends_[lines_ - 1] + 1;
    // The round works on copies of its state: the marks are stored through
    // char pointers, which could alias members, but never these locals, so
    // they stay in registers.
    Marks marks{ends_, stops_, 0, 0, looking_};
    if constexpr (kWithSeparators) {
      // The line still open may have met its stop already: it leads this round.
      stops_[0] = stops_[lines_];
      marks.stopCount = stopCount_ - lines_;
    }
    char* at = at_;
    bool metNul = metNul_;
    while (!metNul && marks.lines < kLinesPerRound && to_ - at >= kChunk) {
      metNul = holdsNul64(at);
      if (!metNul) {
        scanChunk(at, at, marks);
        at += kChunk;
      }
    }
    if (!metNul && marks.lines < kLinesPerRound && at < to_) {
      char tail[kChunk];  // the last few bytes, padded with one that is none of those looked for
      std::memset(tail, ' ', sizeof tail);
      std::memcpy(tail, at, static_cast<std::size_t>(to_ - at));
      metNul = holdsNul64(tail);
      if (!metNul) {
        scanChunk(tail, at, marks);
        at = to_;
      }
    }
    at_ = at;
    metNul_ = metNul;
    lines_ = marks.lines;
    stopCount_ = marks.stopCount;
    looking_ = marks.looking;
    return lines_ != 0;
  }
  [[nodiscard]] std::size_t lines() const { return lines_; }
  /// The LF of the round's line `i`.
  [[nodiscard]] char* end(std::size_t i) const { return ends_[i]; }
  /// The first separator of the round's line `i`, or its LF.
  [[nodiscard]] char* stop(std::size_t i) const {
    if constexpr (kWithSeparators) return stops_[i];
    return ends_[i];
  }
  /// Once there are no more rounds: where the first line not reported
  /// begins, `to` when all were.
  [[nodiscard]] char* unreported() const { return unreported_; }

 private:
  static constexpr std::ptrdiff_t kChunk = 64;
  // Marks written per chunk whatever their number: lines with a separator
  // (TYP, CSV, ZTP) are mostly longer than 40 bytes, where 3 measured best
  // (4 cost 6 % more); WTW lines alternate short keys and values, about 22
  // bytes, where 5 took 25 % less time than 3.
  static constexpr int kAlways = kWithSeparators ? 3 : 5;

  struct Marks {
    char** ends;
    char** stops;
    std::size_t lines;
    std::size_t stopCount;
    std::uint64_t looking;  // set while the line that runs into the next chunk has not met its stop
  };

  // Marks the 64 bytes at `chunk`, which stand for those at `base`.
  STPCONV_ALWAYS_INLINE void scanChunk(const char* chunk, char* base, Marks& marks) const {
    const std::uint64_t lineEnds = bytesEqual64(chunk, '\n');
    if constexpr (kWithSeparators) {
      // Each line's stop in one addition: from every line start a carry runs
      // over the bytes that are neither separator nor LF and sets the first
      // one that is. It never runs into the next line, since the LF stops it.
      const std::uint64_t found = bytesEqual64(chunk, separator_) | lineEnds;
      unsigned long long reached = 0;
      const bool carriedOut = __builtin_uaddll_overflow(~found, (lineEnds << 1) | marks.looking, &reached);
      appendPositions<kAlways>(marks.stops, marks.stopCount, base, reached & found);
      marks.looking = (lineEnds >> 63) | static_cast<std::uint64_t>(carriedOut);
    }
    appendPositions<kAlways>(marks.ends, marks.lines, base, lineEnds);
  }

  char* at_;
  char* const to_;
  const char separator_;
  char* unreported_;
  std::size_t lines_ = 0;
  std::size_t stopCount_ = 0;
  std::uint64_t looking_ = 1;
  bool metNul_ = false;
  char* ends_[kLinesPerRound + 64];
  char* stops_[kWithSeparators ? kLinesPerRound + 64 : 1];
};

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
