// Finding line ends a chunk at a time, and the first separator of a line.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dispatch/target.h"
#include "text/in_place.h"
#include "text/byte_chunks.h"

STPCONV_TARGET_REGION_BEGIN
namespace stpconv {
inline namespace STPCONV_ISA {

/// Appends the position of every set bit of `bits`, counted from `base`.
/// `kAlways` positions are written whatever their number, so that only a
/// chunk with more marks than that takes a branch that depends on the data.
/// Needs an entry of room for each bit.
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
/// The line ends are gathered a chunk at a time before the lines are looked
/// at one by one, so that the caller's loop over them holds its own state in
/// registers. `kAlways` is appendPositions' count: about the number of lines
/// a chunk holds, or one more. `to` must follow an LF; nothing at or past it
/// is read (the last few bytes are looked at through a padded copy). A line
/// that holds a NUL needs the slow path, so the scan stops before the first
/// chunk that holds one. The caller may rewrite the bytes of the lines found
/// and of those before them.
template <int kAlways>
class LineScanner {
 public:
  static constexpr std::size_t kLinesPerRound = 1024;  // and up to two chunks' worth more, for nothing but LFs

  // The line ends are written by each round before they are read: nothing to set up.
  // cppcheck-suppress uninitMemberVar
  LineScanner(char* from, char* to) : at_(from), to_(to) {}

  /// Gathers the next round of lines; false when there are none left.
  [[nodiscard]] bool nextRound() {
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
        metNul = !gatherLineEndsUnlessNul(at, at, lines);
        if (metNul) break;
      }
    }
    if (!metNul && lines < kLinesPerRound && at < to_) {
      char tail[kChunk];  // the last few bytes, padded with one that is neither LF nor NUL
      std::memset(tail, ' ', sizeof tail);
      std::memcpy(tail, at, static_cast<std::size_t>(to_ - at));
      metNul = !gatherLineEndsUnlessNul(tail, at, lines);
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

 private:
  static constexpr std::ptrdiff_t kChunk = InPlace::kChunk;

  // Gathers the line ends of the chunk at `chunk`, which stand for those
  // at `base`.
  STPCONV_ALWAYS_INLINE void gatherLineEnds(const char* chunk, char* base, std::size_t& lines) {
    appendPositions<kAlways>(ends_, lines, base, bytesEqual<kChunk>(chunk, '\n'));
  }

  // The same, unless the chunk holds a NUL: then false, with nothing gathered.
  STPCONV_ALWAYS_INLINE bool gatherLineEndsUnlessNul(const char* chunk, char* base, std::size_t& lines) {
    if (holdsNul<kChunk>(chunk)) return false;
    gatherLineEnds(chunk, base, lines);
    return true;
  }

  char* at_;
  char* const to_;
  std::size_t lines_ = 0;
  bool metNul_ = false;
  char* ends_[kLinesPerRound + 2 * kChunk];
};

/// Where the first `separator` of the line from `begin` to its LF `lf`
/// stands; when the line has none, some position from `lf` on. Looked for 32
/// bytes at a time from the line's start, so that a key shorter than that,
/// as most are, is found by one comparison and a branch that goes the same
/// way line after line. Up to 31 bytes past the LF are read but never used.
STPCONV_ALWAYS_INLINE char* firstSeparator(char* begin, char* lf, char separator) {
  static_assert(32 <= InPlace::kReadPastEnd + 1);
  for (char* at = begin;; at += 32) {
    const std::uint32_t found = bytesEqual32(at, separator);
    if (found != 0) return at + lowestBitOrAny(found);
    if (at + 32 >= lf) return lf;
  }
}

/// The last LF in [from, to), or null when there is none. Searches from the
/// end, so a block of short lines is searched only at its end.
inline const char* findLastLineEnd(const char* from, const char* to) {
  constexpr std::ptrdiff_t kChunk = InPlace::kChunk;
  while (to - from >= kChunk) {
    to -= kChunk;
    const std::uint64_t lineEnds = bytesEqual<kChunk>(to, '\n');
    if (lineEnds != 0) return to + (63 - std::countl_zero(lineEnds));
  }
  while (to != from) {
    if (*--to == '\n') return to;
  }
  return nullptr;
}

}  // namespace STPCONV_ISA
}  // namespace stpconv
STPCONV_TARGET_REGION_END
