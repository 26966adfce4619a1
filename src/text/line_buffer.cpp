#include "text/line_buffer.h"

#include <cstring>

#include "text/line_scan.h"

namespace stpconv {

// Everything before begin_ has been converted and written: the bytes still
// held move to the front, so that a block of short lines is always read
// nearly whole.
void LineBuffer::dropHandedOut() {
  if (begin_ == 0) return;
  std::memmove(block_.data(), block_.data() + begin_, end_ - begin_);
  handedEnd_ -= begin_;
  linesEnd_ -= begin_;
  searchedEnd_ -= begin_;
  end_ -= begin_;
  begin_ = 0;
}

std::span<char> LineBuffer::makeRoomForRead() {
  if (!block_.reserve(blockSize_ + kSlack, 0)) return {};
  dropHandedOut();
  // Memory stays that of one block for the rest of the input; if the smaller
  // block cannot be had, the larger one serves.
  if (blockSize_ > firstBlockSize_ && end_ <= firstBlockSize_ / 2 && block_.resize(firstBlockSize_ + kSlack, end_)) {
    blockSize_ = firstBlockSize_;
  }
  // A line that fills the whole block has no LF yet; doubling keeps the cost
  // of copying it linear in its length, however long it turns out to be.
  if (end_ == blockSize_) {
    const std::size_t bigger = blockSize_ * 2;
    if (bigger <= blockSize_ || !block_.reserve(bigger + kSlack, end_)) return {};
    blockSize_ = bigger;
  }
  return {block_.data() + end_, blockSize_ - end_};
}

bool LineBuffer::takeBatch(LineList& batch) {
  char* const data = block_.data();
  // Only the bytes read since the last search are searched: a long line that
  // arrives in many short reads is searched once, not once per read.
  if (searchedEnd_ < end_) {
    if (const char* lf = findLastLineEnd(data + searchedEnd_, data + end_)) {
      linesEnd_ = static_cast<std::size_t>(lf - data) + 1;
    }
    searchedEnd_ = end_;
  }
  if (atEnd_ && !finished_) {
    finished_ = true;
    batch = LineList(data + begin_, data + linesEnd_, data + end_, true);
    handedEnd_ = end_;
    return true;
  }
  if (linesEnd_ <= handedEnd_) return false;
  batch = LineList(data + begin_, data + linesEnd_, data + linesEnd_, false);
  handedEnd_ = linesEnd_;
  return true;
}

void LineBuffer::release(const LineList& batch) {
  if (batch.begin() != nullptr) begin_ = static_cast<std::size_t>(batch.left() - block_.data());
}

}  // namespace stpconv
