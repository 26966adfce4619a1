// The block buffer between the reads of a file and its lines.
#pragma once

#include <cstddef>
#include <span>

#include "text/byte_buffer.h"
#include "text/line_list.h"

namespace stpconv {

/// Holds the bytes of the input between reads and hands them out as batches
/// of whole lines, served where they were read. Only the unfinished line at
/// the end of a block (and any lines a batch hands back) is kept, and moved
/// to the front, for the next read to complete. A line longer than the block
/// makes the block grow.
class LineBuffer {
 public:
  static constexpr std::size_t kDefaultBlockSize = std::size_t{512} * 1024;
  /// Bytes beyond the block that may be read by a 64-byte load, and written
  /// by the one output line that is longer than its input line: the file's
  /// last line, when it has no LF.
  static constexpr std::size_t kSlack = 64;

  explicit LineBuffer(std::size_t blockSize = kDefaultBlockSize) : firstBlockSize_(blockSize), blockSize_(blockSize) {}

  /// Prepares room for the next read after the bytes still held: moves them
  /// to the front, doubles the block when they fill it, and takes it back to
  /// its first size once a long line has passed. Empty when no memory can be
  /// had for it.
  [[nodiscard]] std::span<char> makeRoomForRead();
  /// Records that the first `count` bytes of the room were filled.
  void commit(std::size_t count) { end_ += count; }
  /// Records that the input has ended.
  void markEnd() { atEnd_ = true; }

  /// Makes `batch` the next batch: the lines it handed back, if any, then
  /// every whole line read since; once the input has ended, the last line
  /// too, exactly once. False when no line has been completed since the last
  /// batch, so that more must be read first.
  [[nodiscard]] bool takeBatch(LineList& batch);
  /// Takes back the lines that `batch`, the last batch taken, left.
  void release(const LineList& batch);
  /// True once the batch that holds the last line has been taken.
  [[nodiscard]] bool finished() const { return finished_; }
  /// The block's size now: the largest batch it can hand out.
  [[nodiscard]] std::size_t blockSize() const { return blockSize_; }

 private:
  void dropHandedOut();

  ByteBuffer block_;
  std::size_t firstBlockSize_;
  std::size_t blockSize_;
  std::size_t begin_ = 0;       // the first byte not yet converted
  std::size_t handedEnd_ = 0;   // the end of the last batch handed out
  std::size_t linesEnd_ = 0;    // just after the last LF found
  std::size_t searchedEnd_ = 0; // bytes before it have been searched for LFs
  std::size_t end_ = 0;         // the end of the bytes read
  bool atEnd_ = false;
  bool finished_ = false;
};

}  // namespace stpconv
