// The input as batches of whole lines, in bounded memory.
#pragma once

#include <cstddef>
#include <span>

#include "stream/byte_source.h"
#include "stream/line_batch.h"
#include "text/byte_buffer.h"

namespace stpconv {

/// Reads the input and hands it out as batches of whole lines, served where
/// they were read. This is the one place that reads the input, holds its
/// bytes and decides what a batch holds, how long it lasts, and where its
/// output goes. Only the unfinished line at the end of a block (and any lines
/// a batch hands back) is kept, and moved to the front, for the next read to
/// complete. A line longer than the block makes the block grow while it lasts.
class BatchStream {
 public:
  /// The most read at a time, and so the largest batch while lines are shorter.
  static constexpr std::size_t kBlockSize = std::size_t{512} * 1024;
  /// Bytes past the end of the block's bytes, and past the end of a batch in
  /// its output room, that converting may read or write:
  /// - a short field is copied as 64 bytes, which may reach 63 bytes past its
  ///   end, reading the block and writing the room;
  /// - output can be longer than its input: the ZTP event message by up to 17
  ///   bytes, a last line without LF by 1, when its line end becomes CR LF.
  /// The sum, rounded up, is enough for both.
  static constexpr std::size_t kMargin = 128;

  explicit BatchStream(ByteSource& source, std::size_t blockSize = kBlockSize)
      : source_(source), firstBlockSize_(blockSize), blockSize_(blockSize) {}
  BatchStream(const BatchStream&) = delete;
  BatchStream& operator=(const BatchStream&) = delete;

  enum class Start { Read, Unreadable, NoMemory };
  /// Reads the first block. Unreadable when the source cannot be read at all
  /// (a folder opens on some systems and fails only when read); NoMemory when
  /// no block can be had.
  [[nodiscard]] Start start();

  enum class Next { Batch, ReadFailed, NoRoom };
  /// Makes `batch` the next batch, reading as much as it takes to complete a
  /// line: the lines the last batch handed back, then every whole line read
  /// since; once the input has ended, its last line too, exactly once.
  /// ReadFailed when the input cannot be read, or no memory can be had to
  /// hold a line this long; NoRoom when no memory can be had for its output.
  /// The batch that holds the last line is the last one.
  [[nodiscard]] Next next(LineBatch& batch, OutputPlacement placement);
  /// Hands the lines of the last batch from `unconverted` on back: they open
  /// the next batch, as when a WTW pair waits there for its second line.
  void handBack(const char* unconverted) { begin_ = static_cast<std::size_t>(unconverted - block_.data()); }

  /// The block's size now: the largest batch it can hand out.
  [[nodiscard]] std::size_t blockSize() const { return blockSize_; }

 private:
  enum class Read { Some, End, Failed, NoMemory };
  [[nodiscard]] Read readMore();
  [[nodiscard]] std::span<char> makeRoomForRead();
  [[nodiscard]] bool takeBatch(LineBatch& batch);
  [[nodiscard]] bool reserveOutputRoom(std::size_t batchSize);
  void dropConverted();

  ByteSource& source_;
  ByteBuffer block_;
  ByteBuffer outputRoom_;
  std::size_t firstBlockSize_;
  std::size_t blockSize_;
  std::size_t begin_ = 0;        // the first byte not yet converted: where the next batch begins
  std::size_t handedEnd_ = 0;    // the end of the last batch handed out
  std::size_t linesEnd_ = 0;     // just after the last LF found
  std::size_t searchedEnd_ = 0;  // the bytes before it have been searched for LFs
  std::size_t end_ = 0;          // the end of the bytes read
  bool atEnd_ = false;
  bool finished_ = false;        // the batch that holds the last line has been handed out
};

}  // namespace stpconv
