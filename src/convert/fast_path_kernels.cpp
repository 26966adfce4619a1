// The fast path's conversions. This one source is compiled once for each
// build of the fast path (dispatch/target.h), the build named on the
// compiler's command line, into that build's namespace.
#include "dispatch/target.h"

#if defined(STPCONV_TARGET_BUILT)
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

#include "convert/fast_path.h"
#include "convert/rules.h"
#include "convert/split_pair.h"
#include "text/in_place.h"
#include "text/byte_chunks.h"
#include "text/line_scan.h"
#include "text/line_writer.h"
#include "text/text_line.h"

// Every entry point inlines all it calls: one function per conversion, with
// nothing called per line.
#define STPCONV_FAST_PATH_ENTRY __attribute__((flatten))

STPCONV_TARGET_REGION_BEGIN
namespace stpconv {
inline namespace STPCONV_ISA {
namespace kernels {

#if defined(STPCONV_COUNT_KERNEL_RUNS)
std::size_t runCount = 0;
std::size_t runs() { return runCount; }
STPCONV_ALWAYS_INLINE void countRun() { ++runCount; }
#else
STPCONV_ALWAYS_INLINE void countRun() {}
#endif

// How many line ends LineScanner writes for every chunk, whatever their
// number: lines with a key and a value are mostly longer than 40 bytes, where
// 3 measured best (4 cost 6 % more); WTW lines alternate short keys and
// values, about 22 bytes, where 5 took 25 % less time than 3.
constexpr int kPairLineEndsPerChunk = 3;
constexpr int kWtwLineEndsPerChunk = 5;

// Whether the line from `begin` to its LF `lf`, whose first separator is
// `stop` (at or past `lf` when it has none), has a pair.
STPCONV_ALWAYS_INLINE bool isPair(const char* begin, const char* stop, const char* lf) {
  return hasPair(static_cast<std::size_t>(stop - begin), static_cast<std::size_t>(lf - begin));
}

// A field moved towards the front of the block: a short one as one chunk,
// since a fixed-size copy costs less than a branch on its length would (the
// whole chunk is read before any of it is written, so the two places may
// overlap). What lands past the field is rewritten by what follows it.
STPCONV_ALWAYS_INLINE char* putField(char* to, const char* from, std::size_t size) {
  constexpr std::size_t kCopy = InPlace::kChunk;
  static_assert(InPlace::copyFits(kCopy, 0));
  if (size <= kCopy) {
    store(to, load<kCopy>(from));
  } else {
    std::memmove(to, from, size);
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
STPCONV_FAST_PATH_ENTRY FastPathResult keyValueLines(char* from, char* to, char separator) {
  countRun();
  char* kept = from;  // where the next kept bytes go
  char* run = from;   // the lines kept since the last one passed over
  char* begin = from;
  LineScanner<kPairLineEndsPerChunk> scanner(from, to);
  while (scanner.nextRound()) {
    for (std::size_t i = 0; i < scanner.lines(); ++i) {
      char* const lf = scanner.end(i);
      char* const stop = firstSeparator(begin, lf, separator);
      if (isPair(begin, stop, lf)) {
        *stop = '\t';
        lf[-1] = '\r';
      } else {
        if (kept != run) std::memmove(kept, run, static_cast<std::size_t>(begin - run));
        kept += begin - run;
        run = lf + 1;
      }
      begin = lf + 1;
    }
  }
  if (kept != run) std::memmove(kept, run, static_cast<std::size_t>(begin - run));
  return {begin, kept + (begin - run)};
}

// Puts `second TAB first CR LF` at `out` with the first field, of
// `kShortest` to `kHeld` bytes, held in registers while the second moves in
// front of it.
template <std::size_t kHeld, std::size_t kShortest>
STPCONV_ALWAYS_INLINE char* putSwappedHeld(char* out, const char* first, std::size_t firstSize, const char* second,
                                           std::size_t secondSize) {
  static_assert(InPlace::copyFits(kHeld, kShortest));
  const Bytes<kHeld> held = load<kHeld>(first);
  out = putField(out, second, secondSize);
  *out++ = '\t';
  store(out, held);
  return putLineEnd(out + firstSize);
}

// Puts `second TAB first CR LF` at `out`, for a line (or a WTW pair of
// lines) that holds `first`, then at least one byte, then `second`, then at
// least one byte before its LF, with `out` the lag behind it (text/in_place.h,
// doc/how-it-works.md). The first field is put aside while the second moves
// in front of it: in registers, with a copy of its size class, up to the
// widest copy (nearly always); else in `scratch`; one too long even for that
// is moved with its line, and the two fields rotated in place.
// A first field of up to 32 bytes takes a path of its own: it is most often
// a key or a name, of much the same length line after line, so the branch
// is well predicted, and half the bytes move (7 % less time for ZTP). The
// second is any length, and a branch on it would cost more than it saves.
STPCONV_ALWAYS_INLINE char* putSwapped(char* out, const char* first, std::size_t firstSize, const char* second,
                                       std::size_t secondSize, std::span<char> scratch) {
  constexpr std::size_t kRegister = 32;
  constexpr std::size_t kChunk = InPlace::kChunk;
  constexpr std::size_t kWidest = InPlace::kWidestCopy;
  if (firstSize <= kRegister) return putSwappedHeld<kRegister, 0>(out, first, firstSize, second, secondSize);
  if (firstSize <= kChunk) return putSwappedHeld<kChunk, kRegister + 1>(out, first, firstSize, second, secondSize);
  if (firstSize <= kWidest) return putSwappedHeld<kWidest, kChunk + 1>(out, first, firstSize, second, secondSize);
  if (firstSize <= scratch.size()) {
    std::memcpy(scratch.data(), first, firstSize);
    out = putField(out, second, secondSize);
    *out++ = '\t';
    std::memcpy(out, scratch.data(), firstSize);
    return putLineEnd(out + firstSize);
  }
  return putLineEnd(putSwappedFields(out, {second, secondSize}, {first, firstSize}));
}

// Where a first field too long for registers is held: fields of a few KiB
// are common enough in some files to be worth it; longer ones are rotated.
constexpr std::size_t kScratchSize = 4096;

// A ZTP pair line `key , value X LF` becomes `value TAB key CR LF`, exactly
// its own length. Lines passed over leave their bytes to the lines after.
STPCONV_FAST_PATH_ENTRY FastPathResult ztpLines(char* from, char* to, char* out) {
  countRun();
  char scratch[kScratchSize];
  char* begin = from;
  LineScanner<kPairLineEndsPerChunk> scanner(from, to);
  while (scanner.nextRound()) {
    for (std::size_t i = 0; i < scanner.lines(); ++i) {
      char* const lf = scanner.end(i);
      char* const comma = firstSeparator(begin, lf, separatorOf(FileType::Ztp));
      if (isPair(begin, comma, lf)) {
        out = putSwapped(out, begin, static_cast<std::size_t>(comma - begin), comma + 1,
                         static_cast<std::size_t>(lf - comma - 2), scratch);
      }
      begin = lf + 1;
    }
  }
  return {begin, out};
}

// A WTW pair `first X LF second Y LF` becomes `second TAB first CR LF`, a
// byte shorter than the two lines. A pair still open at `to` is left to the
// slow path, from its first line. The first line's body size is kept from
// when it opened the pair, and the roles tested with if, not switch: both
// keep the loop's values in registers (a switch, and the size worked out
// again at the close, cost the loop 5 % more instructions in spills).
STPCONV_FAST_PATH_ENTRY FastPathResult wtwLines(char* from, char* to, char* out) {
  countRun();
  char scratch[kScratchSize];
  WtwPairing pairing;
  char* first = from;  // the line that opened the pair now open, and its body's size
  std::size_t firstSize = 0;
  char* begin = from;
  LineScanner<kWtwLineEndsPerChunk> scanner(from, to);
  while (scanner.nextRound()) {
    for (std::size_t i = 0; i < scanner.lines(); ++i) {
      char* const lf = scanner.end(i);
      const auto length = static_cast<std::size_t>(lf - begin);
      const WtwPairing::Role role = pairing.offer(length);
      if (role == WtwPairing::Role::ClosesPair) {
        out = putSwapped(out, first, firstSize, begin, lineBodySize(length), scratch);
      } else if (role == WtwPairing::Role::OpensPair) {
        first = begin;
        firstSize = lineBodySize(length);
      }
      begin = lf + 1;
    }
  }
  return {pairing.open() ? first : begin, out};
}

}  // namespace kernels
}  // namespace STPCONV_ISA

// Declared where the builds are chosen from (convert/fast_path_choice.h).
namespace builds::STPCONV_ISA {
extern const FastPath kFastPath{
    STPCONV_TEXT(STPCONV_ISA), kernels::keyValueLines, kernels::ztpLines, kernels::wtwLines,
#if defined(STPCONV_COUNT_KERNEL_RUNS)
    kernels::runs,
#endif
};
}  // namespace builds::STPCONV_ISA

}  // namespace stpconv
STPCONV_TARGET_REGION_END

#endif
