// The input as batches of whole lines, in bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "memory/byte_buffer.h"
#include "stream/line_batch.h"
#include "text/in_place.h"

namespace stpconv {

/// Takes the input's bytes as its reader puts them into the room it offers,
/// and hands them out as batches of whole lines, served where they were read
/// and converted there. This is the one place that holds the input's bytes
/// and decides what a batch holds and how long it lasts. Only the unfinished
/// line at the end of a block is kept (and any lines a batch hands back), and
/// moved to the front, for the next read to complete. A line that fills the
/// whole block is handed out in parts
/// (LinePart) as its bytes come, so memory stays the block's however long a
/// line is. The block keeps the margins of InPlace before and after it, for
/// the conversion, which forms a batch's output where its lines lie.
///
/// The stream reads nothing itself: whoever feeds it (the program's file, a
/// browser's or Node's bytes) asks for room, reads into it and says how much
/// came. So a conversion can wait for its input without holding a thread.
class BatchStream {
 public:
  /// The most read at a time, and so the largest batch.
  static constexpr std::size_t kBlockSize = std::size_t{512} * 1024;
  explicit BatchStream(std::size_t blockSize = kBlockSize) : blockSize_(blockSize == 0 ? 1 : blockSize) {}
  BatchStream(const BatchStream&) = delete;
  BatchStream& operator=(const BatchStream&) = delete;

  /// Where the next read goes: up to `wanted` bytes, as many as the block has
  /// room for (at least one). Empty when no memory can be had for the block.
  /// Asked for only when next() has said NeedInput.
  [[nodiscard]] std::span<char> room(std::size_t wanted = SIZE_MAX);
  /// The read put `count` bytes, at least one, at the start of the room.
  void received(std::size_t count);
  /// The input has ended. False when no memory can be had for the block, which the last line,
  /// empty or not, is converted in.
  [[nodiscard]] bool ended();
  /// The bytes received by the last call to received(), while they lie where they were read.
  [[nodiscard]] std::span<const char> lastReceived() const { return {data() + end_ - lastReceived_, lastReceived_}; }

  enum class Next { Batch, Part, NeedInput, Done };
  /// What comes next: a batch of whole lines (put in `batch`), a part of a
  /// line longer than the block (put in `part`), nothing until more is read,
  /// or nothing at all once the batch or part that holds the last line has
  /// been handed out. What was handed out before stays valid only until this
  /// call, or the next call for room.
  [[nodiscard]] Next next(LineBatch& batch, LinePart& part);

  /// Hands the lines of the last batch from `unconverted` on back: they open
  /// the next batch, as when a WTW pair waits there for its second line.
  void handBack(const char* unconverted) { begin_ = static_cast<std::size_t>(unconverted - data()); }

  /// Lets go of the block's memory but for the bytes it still holds, for a
  /// conversion that waits for its input: open by the thousand, each holds
  /// no more than its unfinished line.
  void releaseSpareMemory();

 private:
  [[nodiscard]] char* data() const { return block_.data() + InPlace::kMarginBefore; }
  [[nodiscard]] bool takeBatch(LineBatch& batch);
  [[nodiscard]] bool takePart(LinePart& part);
  void dropConverted();

  ByteBuffer block_;  // InPlace::kMarginBefore bytes, the block, InPlace::kMarginAfter bytes
  std::size_t blockSize_;
  std::size_t begin_ = 0;        // the first byte not yet converted: where the next batch begins
  std::size_t handedEnd_ = 0;    // the end of the last batch handed out
  std::size_t linesEnd_ = 0;     // just after the last LF found
  std::size_t searchedEnd_ = 0;  // the bytes before it have been searched for LFs
  std::size_t end_ = 0;          // the end of the bytes read
  std::size_t lastReceived_ = 0;
  bool inLongLine_ = false;      // handing out a line longer than the block in parts
  bool firstPart_ = false;       // its next part is its first
  bool atEnd_ = false;
  bool finished_ = false;  // the batch or part that holds the last line has been handed out
};

}  // namespace stpconv
