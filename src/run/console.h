// The console: standard output for the prompt, the messages and the echo;
// standard input for the typed name and the closing wait.
#pragma once

#include <cstddef>
#include <string_view>

#include "memory/fallible_string.h"
#include "run/platform.h"

namespace stpconv {

/// Standard output and standard input, tied: whatever was written is
/// flushed before every read. A failed write to standard output silences it
/// for the rest of the run; nothing else depends on the console.
class Console {
 public:
  Console(int inputFd, int outputFd) : input_(inputFd), outputFd_(outputFd) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console() { flush(); }

  /// Writes console text: the prompt or a message.
  void print(std::string_view text) { write(text); }
  /// Writes a name, or an extension, as part of a message: as the user typed
  /// it, on a console that shows text apart from bytes.
  void printName(std::string_view name);
  /// Writes converted bytes, unless the echo has been turned off.
  void echo(std::string_view bytes);
  /// Turns the echo off, for when standard output is a file the run reads or writes.
  void stopEcho() { echoing_ = false; }
  void flush();

  /// Reads one word into `word`: skips white space, then takes every byte up
  /// to the next white space or the end of the input. The byte that ends it
  /// stays unread. A word too long to hold (longer than any system takes as
  /// a name, or than memory allows) is read to its end but held only in
  /// part: false then.
  [[nodiscard]] bool readWord(ByteString& word);
  static constexpr std::size_t kLongestWord = std::size_t{256} * 1024;
  /// The closing wait after a failure, so that the message stays on screen:
  /// returns at the end of the input or before an LF, or after taking one
  /// other byte; at once when the input has already ended.
  void waitForEnter();

 private:
  void write(std::string_view bytes);
  [[nodiscard]] bool peekInput(char& c);

  static constexpr std::size_t kPendingLimit = std::size_t{64} * 1024;
  static constexpr std::size_t kInputBlock = 4096;

  platform::ConsoleInput input_;
  int outputFd_;
  bool outputBroken_ = false;
  bool echoing_ = true;
  char pending_[kPendingLimit] = {};  // output not yet written: small pieces are gathered
  std::size_t pendingSize_ = 0;
  char typed_[kInputBlock] = {};  // read from standard input, from inputBegin_ to inputEnd_ not yet taken
  std::size_t inputBegin_ = 0;
  std::size_t inputEnd_ = 0;
  bool inputEnded_ = false;
};

/// Shows the prompt and reads the name typed at it into `name` (empty at the
/// end of the input); false when the name is too long to hold whole.
[[nodiscard]] bool promptForFileName(Console& console, ByteString& name);

}  // namespace stpconv
