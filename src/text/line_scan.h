// Finding line ends 64 bytes at a time, and the first separator of a line.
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

/// Finds the lines of [from, to) a round at a time: where each line ends.
/// The line ends are gathered 64 bytes at a time before the lines are looked
/// at one by one, so that the caller's loop over them holds its own state in
/// registers. `kAlways` is appendPositions' count: about the number of lines
/// a chunk holds, or one more. `to` must follow an LF, and 64 bytes from any
/// point before it must be readable. A line that holds a NUL needs the slow
/// path, so the scan stops before the first 64 bytes that hold one. The
/// caller may rewrite the bytes of the lines found and of those before them.
template <int kAlways>
class LineScanner {
 public:
  static constexpr std::size_t kLinesPerRound = 1024;  // and up to 127 more, for two chunks of nothing but LFs

  // The line ends are written by each round before they are read: nothing to set up.
  // cppcheck-suppress uninitMemberVar
  LineScanner(char* from, char* to) : at_(from), to_(to), unreported_(from) {}

  /// Gathers the next round of lines; false when there are none left.
  [[nodiscard]] bool nextRound() {
    if (lines_ != 0) unreported_ = ends_[lines_ - 1] + 1;
    // The round works on copies of its state: the line ends are stored
    // through char pointers, which could alias members, but never these
    // locals, so they stay in registers.
    std::size_t lines = 0;
    char* at = at_;
    bool metNul = metNul_;
    if (!metNul) {
      // Two chunks at a time while there are two: one look for NULs covers
      // both, and the loop's own steps come half as often (5 % less time).
      // Chunks that hold a NUL are left to the loop after, to find which.
      for (; lines < kLinesPerRound && to_ - at >= 2 * kChunk; at += 2 * kChunk) {
        if (holdsNul<2 * kChunk>(at)) [[unlikely]] break;
        gatherLineEnds(at, at, lines);
        gatherLineEnds(at + kChunk, at + kChunk, lines);
      }
      for (; lines < kLinesPerRound && to_ - at >= kChunk; at += kChunk) {
        metNul = !markChunk(at, at, lines);
        if (metNul) break;
      }
    }
    if (!metNul && lines < kLinesPerRound && at < to_) {
      char tail[kChunk];  // the last few bytes, padded with one that is neither LF nor NUL
      std::memset(tail, ' ', sizeof tail);
      std::memcpy(tail, at, static_cast<std::size_t>(to_ - at));
      metNul = !markChunk(tail, at, lines);
      if (!metNul) at = to_;
    }
    at_ = at;
    metNul_ = metNul;
    lines_ = lines;
    return lines_ != 0;
  }
  [[nodiscard]] std::size_t lines() const { return lines_; }
  /// The LF of the round's line `i`.
  [[nodiscard]] char* end(std::size_t i) const { return ends_[i]; }
  /// Once there are no more rounds: where the first line not reported
  /// begins, `to` when all were.
  [[nodiscard]] char* unreported() const { return unreported_; }

 private:
  static constexpr std::ptrdiff_t kChunk = 64;

  // Gathers the line ends of the 64 bytes at `chunk`, which stand for those
  // at `base`.
  STPCONV_ALWAYS_INLINE void gatherLineEnds(const char* chunk, char* base, std::size_t& lines) {
    appendPositions<kAlways>(ends_, lines, base, bytesEqual64(chunk, '\n'));
  }

  // The same, unless the 64 bytes hold a NUL: then false, with nothing gathered.
  STPCONV_ALWAYS_INLINE bool markChunk(const char* chunk, char* base, std::size_t& lines) {
    if (holdsNul<kChunk>(chunk)) return false;
    gatherLineEnds(chunk, base, lines);
    return true;
  }

  char* at_;
  char* const to_;
  char* unreported_;
  std::size_t lines_ = 0;
  bool metNul_ = false;
  char* ends_[kLinesPerRound + 128];
};

/// Where the first `separator` of the line from `begin` to its LF `lf`
/// stands; when the line has none, some position from `lf` on. Looked for 32
/// bytes at a time from the line's start, so that a key shorter than that,
/// as most are, is found by one comparison and a branch that goes the same
/// way line after line. What lies past the LF is read but never used, so 32
/// bytes from any point before `lf` must be readable.
STPCONV_ALWAYS_INLINE char* firstSeparator(char* begin, char* lf, char separator) {
  for (char* at = begin;; at += 32) {
    const std::uint32_t found = bytesEqual32(at, separator);
    if (found != 0) return at + lowestBitOrAny(found);
    if (at + 32 >= lf) return lf;
  }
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
