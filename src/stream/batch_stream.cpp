#include "stream/batch_stream.h"

#include <cstring>

#include "text/line_scan.h"

namespace stpconv {
namespace {

std::size_t withMargins(std::size_t blockSize) { return InPlace::kMarginBefore + blockSize + InPlace::kMarginAfter; }

}  // namespace

BatchStream::Start BatchStream::start() {
  switch (readMore()) {
    case Read::Some:
    case Read::End:
    case Read::NothingYet:
      return Start::Read;
    case Read::Failed:
      return Start::Unreadable;
    case Read::NoMemory:
      break;
  }
  return Start::NoMemory;
}

bool BatchStream::next(LineBatch& batch) {
  waiting_ = false;
  outOfMemory_ = false;
  if (finished_) return false;  // there is nothing after the last line
  while (!takeBatch(batch)) {
    const Read read = readMore();
    outOfMemory_ = read == Read::NoMemory;
    if (read == Read::Failed || read == Read::NoMemory) return false;
    if (read == Read::NothingYet) {
      waiting_ = true;
      return false;
    }
  }
  return true;
}

BatchStream::Read BatchStream::readMore() {
  const std::span<char> room = makeRoomForRead();
  if (room.empty()) return Read::NoMemory;
  const long long n = source_.readSome(room);
  if (n == ByteSource::kNothingYet) return Read::NothingYet;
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
  std::memmove(data(), data() + begin_, end_ - begin_);
  handedEnd_ -= begin_;
  linesEnd_ -= begin_;
  searchedEnd_ -= begin_;
  end_ -= begin_;
  begin_ = 0;
}

std::span<char> BatchStream::makeRoomForRead() {
  if (!block_.reserve(withMargins(blockSize_), 0)) return {};
  dropConverted();
  // Memory stays that of one block for the rest of the input; if the smaller
  // block cannot be had, the larger one serves.
  if (blockSize_ > firstBlockSize_ && end_ <= firstBlockSize_ / 2 &&
      block_.resize(withMargins(firstBlockSize_), InPlace::kMarginBefore + end_)) {
    blockSize_ = firstBlockSize_;
  }
  if (end_ == blockSize_ && !growBlock()) return {};
  return {data() + end_, blockSize_ - end_};
}

// A line that fills the whole block has no LF yet: the block grows by a
// constant factor, which keeps the cost of copying the line linear in its
// length, however long it turns out to be. Doubling first; where that much
// cannot be had, half or a quarter as much again may still be (a 32-bit
// address space, whose allocator gives no block of 2 GiB, or memory running
// short), and holds a longer line than giving up would.
bool BatchStream::growBlock() {
  for (const std::size_t part : {std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
    const std::size_t bigger = blockSize_ + blockSize_ / part;
    if (bigger <= blockSize_ || withMargins(bigger) < bigger) continue;  // past what a size can say
    if (block_.reserve(withMargins(bigger), InPlace::kMarginBefore + end_)) {
      blockSize_ = bigger;
      return true;
    }
  }
  return false;
}

bool BatchStream::takeBatch(LineBatch& batch) {
  char* const data = this->data();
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
    batch = LineBatch(data + begin_, data + linesEnd_, data + end_, true);
    begin_ = handedEnd_ = end_;
    return true;
  }
  // A batch holds at least one line that no batch has held before, so lines
  // handed back are never handed out alone again.
  if (linesEnd_ <= handedEnd_) return false;
  batch = LineBatch(data + begin_, data + linesEnd_, data + linesEnd_, false);
  begin_ = handedEnd_ = linesEnd_;
  return true;
}

}  // namespace stpconv
