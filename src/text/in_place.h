// Converting a batch where it lies: the one contract between the stream,
// which holds the input's bytes, and the conversions, which write their
// output over them. doc/how-it-works.md tells the same in prose.
#pragma once

#include <cstddef>

namespace stpconv {

/// The arithmetic that makes it safe to form a batch's output inside the
/// block its input was read into, said once.
///
/// The fast path's kernels read and write in fixed-size steps that may run past the
/// bytes they are about: a scan looks at a whole chunk, and a field moves as
/// one copy of its size class, whatever its exact length. Three promises
/// keep every such step harmless:
///
/// - A fixed-size copy carries a field whose length is within a chunk of the
///   copy's width (`copyFits`), so it reads and writes at most a chunk past
///   the field's end (exactly one for an empty field): no further than the line's own LF, or than
///   `kReadPastEnd` past the end of the whole lines.
/// - The output of lines whose fields change places (ZTP, WTW) starts
///   `kOutputLag` bytes before their input and never catches up, since no
///   such output line is longer than its input. A copy at the output cursor
///   then lands on bytes of its own line, already read, never on a line
///   still to come. TYP and CSV lines keep their places and need no lag.
/// - The block keeps `kMarginBefore` free bytes before its first byte, for
///   the lag and the file's first line when it grows into the ZTP event
///   message, and `kMarginAfter` after its last, for what the kernels read
///   past the whole lines and the byte the file's last line gains.
///
/// The slow path (LineWriter) copies exact lengths with memmove and rotates
/// fields that would overlap, so it needs only output never ahead of input.
struct InPlace {
  /// The width of one step of the line scan, and of the copy that moves a
  /// field of up to this many bytes.
  static constexpr std::size_t kChunk = 64;
  /// The widest fixed-size copy: a first field held in registers while the
  /// second moves in front of it.
  static constexpr std::size_t kWidestCopy = 2 * kChunk;
  /// How far the output of ZTP and WTW lines stays behind their input.
  static constexpr std::size_t kOutputLag = kChunk;
  /// How much longer the ZTP event message can be than the file's first
  /// line with its LF. The message wraps the line's body in 18 bytes, and
  /// the line had at least one byte besides its body: its LF, or the last
  /// character every line drops (checked beside the rule, convert/rules.cpp).
  static constexpr std::size_t kFirstLineGrowth = 17;
  /// What the file's last line gains when it has no LF: its last byte
  /// becomes CR LF.
  static constexpr std::size_t kLastLineGrowth = 1;
  /// How far past the end of the whole lines a kernel may read.
  static constexpr std::size_t kReadPastEnd = kChunk - 1;

  /// True when a copy of `width` bytes may carry fields as short as
  /// `shortest`: what it moves past the field stays within a chunk of it,
  /// where the lag keeps it on its own line.
  static constexpr bool copyFits(std::size_t width, std::size_t shortest) {
    return width <= kWidestCopy && width <= shortest + kChunk && kChunk <= kOutputLag;
  }

  static constexpr std::size_t kMarginBefore = (kOutputLag + kFirstLineGrowth + kChunk - 1) / kChunk * kChunk;
  static constexpr std::size_t kMarginAfter =
      ((kReadPastEnd > kLastLineGrowth ? kReadPastEnd : kLastLineGrowth) + kChunk - 1) / kChunk * kChunk;

  static_assert(kChunk % 32 == 0 && kChunk <= 64, "a chunk's line ends are one 64-bit mask, gathered 32 bytes at a time");
  static_assert(kOutputLag >= kChunk, "a field's copy at the output cursor must land before the line's input");
  static_assert(kMarginBefore >= kOutputLag + kFirstLineGrowth, "the first output line starts before the block");
  static_assert(kMarginAfter >= kReadPastEnd && kMarginAfter >= kLastLineGrowth, "reads and growth past the block");
};

}  // namespace stpconv
