#include "run/console.h"

#include <cstring>

#include "run/platform.h"

namespace stpconv {
namespace {

bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

void Console::echo(std::string_view bytes) {
  if (echoing_) write(bytes);
}

// Small pieces are gathered so that a run of short batches does not cost a
// system call each; a large piece goes out directly, after what it follows.
void Console::write(std::string_view bytes) {
  if (outputBroken_) return;
  if (kPendingLimit - pendingSize_ >= bytes.size()) {
    std::memcpy(pending_ + pendingSize_, bytes.data(), bytes.size());
    pendingSize_ += bytes.size();
    return;
  }
  flush();
  if (!outputBroken_ && !platform::writeAll(outputFd_, bytes)) outputBroken_ = true;
}

void Console::printName(std::string_view name) {
  if (outputBroken_) return;
  flush();
  if (!platform::writeNameToConsole(outputFd_, name)) write(name);
}

void Console::flush() {
  if (!outputBroken_ && pendingSize_ != 0 && !platform::writeAll(outputFd_, {pending_, pendingSize_})) {
    outputBroken_ = true;
  }
  pendingSize_ = 0;
}

bool Console::peekInput(char& c) {
  if (inputBegin_ == inputEnd_) {
    if (inputEnded_) return false;
    flush();  // a message must show before the console is read
    const long long n = input_.readSome({typed_, kInputBlock});
    if (n <= 0) {
      inputEnded_ = true;  // an unreadable console counts as one that has ended
      return false;
    }
    inputBegin_ = 0;
    inputEnd_ = static_cast<std::size_t>(n);
  }
  c = typed_[inputBegin_];
  return true;
}

bool Console::readWord(ByteString& word) {
  bool whole = word.assign({});
  char c = 0;
  while (peekInput(c) && isWhiteSpace(c)) ++inputBegin_;
  while (peekInput(c) && !isWhiteSpace(c)) {
    if (whole) whole = word.size() < kLongestWord && word.append(c);
    ++inputBegin_;
  }
  return whole;
}

void Console::waitForEnter() {
  flush();
  char c = 0;
  if (peekInput(c) && c != '\n') ++inputBegin_;
}

bool promptForFileName(Console& console, ByteString& name) {
  console.print("INPUT THE FILE NAME TO CONVERT:");
  console.print(platform::kConsoleLineEnd);
  return console.readWord(name) && platform::nameFromTypedWord(name);
}

}  // namespace stpconv
