#include "stream/batch_stream.h"

#include <cstring>

#include "text/line_scan.h"

namespace stpconv {

BatchStream::Start BatchStream::start() {
  switch (readMore()) {
    case Read::Some:
    case Read::End:
      return Start::Read;
    case Read::Failed:
      return Start::Unreadable;
    case Read::NoMemory:
      break;
  }
  return Start::NoMemory;
}

BatchStream::Next BatchStream::next(LineBatch& batch, OutputPlacement placement) {
  if (finished_) return Next::ReadFailed;  // there is nothing after the last line
  while (!takeBatch(batch)) {
    const Read read = readMore();
    if (read == Read::Failed || read == Read::NoMemory) return Next::ReadFailed;
  }
  if (placement == OutputPlacement::InPlace) {
    batch = LineBatch(batch.begin(), batch.lastLine(), batch.end(), batch.holdsLastLine(), batch.begin());
  } else {
    if (!reserveOutputRoom(batch.size())) return Next::NoRoom;
    batch = LineBatch(batch.begin(), batch.lastLine(), batch.end(), batch.holdsLastLine(), outputRoom_.data());
  }
  return Next::Batch;
}

BatchStream::Read BatchStream::readMore() {
  const std::span<char> room = makeRoomForRead();
  if (room.empty()) return Read::NoMemory;
  const long long n = source_.readSome(room);
  if (n < 0) return Read::Failed;
  if (n == 0) {
    atEnd_ = true;
    return Read::End;
  }
  end_ += static_cast<std::size_t>(n);
  return Read::Some;
}

// Everything before begin_ has been converted and written: the bytes still
// held move to the front, so that a block of short lines is always read
// nearly whole.
void BatchStream::dropConverted() {
  if (begin_ == 0) return;
  std::memmove(block_.data(), block_.data() + begin_, end_ - begin_);
  handedEnd_ -= begin_;
  linesEnd_ -= begin_;
  searchedEnd_ -= begin_;
  end_ -= begin_;
  begin_ = 0;
}

std::span<char> BatchStream::makeRoomForRead() {
  if (!block_.reserve(blockSize_ + kMargin, 0)) return {};
  dropConverted();
  // Memory stays that of one block for the rest of the input; if the smaller
  // block cannot be had, the larger one serves.
  if (blockSize_ > firstBlockSize_ && end_ <= firstBlockSize_ / 2 && block_.resize(firstBlockSize_ + kMargin, end_)) {
    blockSize_ = firstBlockSize_;
  }
  // A line that fills the whole block has no LF yet; doubling keeps the cost
  // of copying it linear in its length, however long it turns out to be.
  if (end_ == blockSize_) {
    const std::size_t bigger = blockSize_ * 2;
    if (bigger <= blockSize_ || !block_.reserve(bigger + kMargin, end_)) return {};
    blockSize_ = bigger;
  }
  return {block_.data() + end_, blockSize_ - end_};
}

bool BatchStream::takeBatch(LineBatch& batch) {
  char* const data = block_.data();
  // Only the bytes read since the last search are searched: a long line that
  // arrives in many short reads is searched once, not once per read.
  if (searchedEnd_ < end_) {
    if (const char* lf = findLastLineEnd(data + searchedEnd_, data + end_)) {
      linesEnd_ = static_cast<std::size_t>(lf - data) + 1;
    }
    searchedEnd_ = end_;
  }
  if (atEnd_) {
    finished_ = true;
    batch = LineBatch(data + begin_, data + linesEnd_, data + end_, true, nullptr);
    begin_ = handedEnd_ = end_;
    return true;
  }
  // A batch holds at least one line that no batch has held before, so lines
  // handed back are never handed out alone again.
  if (linesEnd_ <= handedEnd_) return false;
  batch = LineBatch(data + begin_, data + linesEnd_, data + linesEnd_, false, nullptr);
  begin_ = handedEnd_ = linesEnd_;
  return true;
}

// Batches of one block differ by a few bytes, so the room grows in steps of
// 64 KiB: each new largest batch would otherwise cost a new room, its page
// faults included (on a 200 MB ZTP input, 13 ms of system time). Room grown
// for a long line goes back once batches are small again.
bool BatchStream::reserveOutputRoom(std::size_t batchSize) {
  constexpr std::size_t kStep = std::size_t{64} * 1024;
  constexpr std::size_t kKeptRoom = std::size_t{1} << 20;
  const std::size_t size = (batchSize + kMargin + kStep - 1) / kStep * kStep;
  if (outputRoom_.capacity() < size) return outputRoom_.resize(size, 0);
  if (outputRoom_.capacity() > kKeptRoom && outputRoom_.capacity() / 4 > size) (void)outputRoom_.resize(size, 0);
  return true;
}

}  // namespace stpconv
