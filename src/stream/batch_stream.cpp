#include "stream/batch_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "text/line_scan.h"

namespace stpconv {
namespace {

std::size_t withMargins(std::size_t blockSize) { return InPlace::kMarginBefore + blockSize + InPlace::kMarginAfter; }

}  // namespace

// The block is as large as the reads ask for, up to its full size: a conversion fed a few bytes
// at a time (an upload, say) holds a few bytes' worth, not a whole block. It grows by doubling,
// so that a line fed in small reads is copied a bounded number of times.
std::span<char> BatchStream::room(std::size_t wanted) {
  if (withMargins(blockSize_) < blockSize_) return {};  // margins on a size no memory holds would wrap
  dropConverted();
  wanted = std::max<std::size_t>(1, std::min(wanted, blockSize_ - end_));
  const std::size_t margins = InPlace::kMarginBefore + InPlace::kMarginAfter;
  const std::size_t held = block_.capacity() > margins ? block_.capacity() - margins : 0;
  if (end_ + wanted > held) {
    const std::size_t grown = std::min(blockSize_, std::max(end_ + wanted, 2 * held));
    if (!block_.resize(withMargins(grown), block_.data() != nullptr ? InPlace::kMarginBefore + end_ : 0)) return {};
  }
  return {data() + end_, wanted};
}

bool BatchStream::ended() {
  atEnd_ = true;
  return block_.data() != nullptr || block_.reserve(withMargins(0), 0);
}

void BatchStream::received(std::size_t count) {
  end_ += count;
  lastReceived_ = count;
}

// Everything before begin_ has been converted and written: the bytes still
// held move to the front, so that a block of short lines is always read
// nearly whole.
void BatchStream::dropConverted() {
  if (begin_ == 0) return;
  std::memmove(data(), data() + begin_, end_ - begin_);
  handedEnd_ -= std::min(handedEnd_, begin_);
  linesEnd_ -= std::min(linesEnd_, begin_);
  searchedEnd_ -= std::min(searchedEnd_, begin_);
  end_ -= begin_;
  begin_ = 0;
}

void BatchStream::releaseSpareMemory() {
  if (block_.data() == nullptr) return;
  dropConverted();
  lastReceived_ = 0;
  if (end_ == 0) {
    block_ = ByteBuffer();
    return;
  }
  // Should even the smaller block not be had, the larger one serves on.
  (void)block_.resize(withMargins(end_), InPlace::kMarginBefore + end_);
}

BatchStream::Next BatchStream::next(LineBatch& batch, LinePart& part) {
  if (finished_) return Next::Done;
  if (inLongLine_) return takePart(part) ? Next::Part : Next::NeedInput;
  if (takeBatch(batch)) return Next::Batch;
  // No line ends in a full block: the line is longer than the block, and goes on in parts.
  if (end_ - begin_ == blockSize_) {
    inLongLine_ = true;
    firstPart_ = true;
    return takePart(part) ? Next::Part : Next::NeedInput;
  }
  return Next::NeedInput;
}

bool BatchStream::takeBatch(LineBatch& batch) {
  char* const data = this->data();
  // Only the bytes read since the last search are searched: a line that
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

// The bytes of the long line read since its last part, up to its LF if they hold it; the lines
// after that LF are batches again. Its first part is what the full block that showed it long held
// after the lines handed back, which it carries, and has been searched already.
bool BatchStream::takePart(LinePart& part) {
  char* const data = this->data();
  part.handedBack = {};
  if (firstPart_) {
    part.handedBack = {data + begin_, linesEnd_ - begin_};
    begin_ = linesEnd_;
  }
  const char* const from = data + begin_;
  const std::size_t size = end_ - begin_;
  const void* lf = firstPart_ ? nullptr : std::memchr(from, '\n', size);
  part.first = std::exchange(firstPart_, false);
  if (lf != nullptr) {
    const auto length = static_cast<std::size_t>(static_cast<const char*>(lf) - from);
    part.bytes = {from, length};
    part.last = true;
    part.endsInput = false;
    inLongLine_ = false;
    begin_ = handedEnd_ = linesEnd_ = searchedEnd_ = begin_ + length + 1;
    return true;
  }
  if (size == 0 && !atEnd_ && !part.first) return false;
  part.bytes = {from, size};
  part.last = part.endsInput = atEnd_;
  finished_ = atEnd_;
  begin_ = handedEnd_ = linesEnd_ = searchedEnd_ = end_;
  return true;
}

}  // namespace stpconv
