// The input as batches of whole lines, in bounded memory.
#pragma once

#include <cstddef>
#include <span>

#include "stream/byte_source.h"
#include "stream/line_batch.h"
#include "memory/byte_buffer.h"
#include "text/in_place.h"

namespace stpconv {

/// Reads the input and hands it out as batches of whole lines, served where
/// they were read and converted there. This is the one place that reads the
/// input, holds its bytes and decides what a batch holds and how long it
/// lasts. Only the unfinished line at the end of a block (and any lines a
/// batch hands back) is kept, and moved to the front, for the next read to
/// complete. A line longer than the block makes the block grow while it lasts.
/// The block keeps the margins of InPlace before and after it, for the
/// conversion, which forms a batch's output where its lines lie.
class BatchStream {
 public:
  /// The most read at a time, and so the largest batch while lines are shorter.
  static constexpr std::size_t kBlockSize = std::size_t{512} * 1024;
  explicit BatchStream(ByteSource& source, std::size_t blockSize = kBlockSize)
      : source_(source), firstBlockSize_(blockSize), blockSize_(blockSize) {}
  BatchStream(const BatchStream&) = delete;
  BatchStream& operator=(const BatchStream&) = delete;

  enum class Start { Read, Unreadable, NoMemory };
  /// Reads the first block. Unreadable when the source cannot be read at all
  /// (a folder opens on some systems and fails only when read); NoMemory when
  /// no block can be had.
  [[nodiscard]] Start start();

  /// Makes `batch` the next batch, reading as much as it takes to complete a
  /// line: the lines the last batch handed back, then every whole line read
  /// since; once the input has ended, its last line too, exactly once. False
  /// when the input cannot be read, or no memory can be had to hold a line
  /// this long; and when a fed source has nothing yet (`waiting()`), after
  /// which the next call goes on where this one stopped. The batch that holds
  /// the last line is the last one.
  [[nodiscard]] bool next(LineBatch& batch);
  /// True when the last call to next() found nothing yet in a fed source.
  [[nodiscard]] bool waiting() const { return waiting_; }
  /// True when the last call to next() failed for want of memory to hold a line, not to read.
  [[nodiscard]] bool outOfMemory() const { return outOfMemory_; }
  /// Hands the lines of the last batch from `unconverted` on back: they open
  /// the next batch, as when a WTW pair waits there for its second line.
  void handBack(const char* unconverted) { begin_ = static_cast<std::size_t>(unconverted - data()); }

  /// The block's size now: the largest batch it can hand out.
  [[nodiscard]] std::size_t blockSize() const { return blockSize_; }

 private:
  enum class Read { Some, End, Failed, NoMemory, NothingYet };
  [[nodiscard]] Read readMore();
  [[nodiscard]] std::span<char> makeRoomForRead();
  [[nodiscard]] bool growBlock();
  [[nodiscard]] bool takeBatch(LineBatch& batch);
  [[nodiscard]] char* data() const { return block_.data() + InPlace::kMarginBefore; }
  void dropConverted();

  ByteSource& source_;
  ByteBuffer block_;  // InPlace::kMarginBefore bytes, the block, InPlace::kMarginAfter bytes
  std::size_t firstBlockSize_;
  std::size_t blockSize_;
  std::size_t begin_ = 0;        // the first byte not yet converted: where the next batch begins
  std::size_t handedEnd_ = 0;    // the end of the last batch handed out
  std::size_t linesEnd_ = 0;     // just after the last LF found
  std::size_t searchedEnd_ = 0;  // the bytes before it have been searched for LFs
  std::size_t end_ = 0;          // the end of the bytes read
  bool atEnd_ = false;
  bool finished_ = false;        // the batch that holds the last line has been handed out
  bool waiting_ = false;         // the last call to next() found nothing yet
  bool outOfMemory_ = false;     // the last call to next() found no memory for the line
};

}  // namespace stpconv
