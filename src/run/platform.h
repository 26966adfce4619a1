// The operating system as the run sees it: file descriptors, checked calls,
// and the process set-up. Every system call is behind these: POSIX's in
// platform_posix.cpp, Windows' in windows/, a file per concern. Two other
// places differ by system, for reasons of their own: the entry point
// (main.cpp), whose signature does, and large buffers, which ask Linux for
// huge pages (memory/byte_buffer.h).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "memory/fallible_string.h"

namespace stpconv::platform {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

/// The line end that follows the prompt on this system's console.
extern const std::string_view kConsoleLineEnd;

/// Makes the process safe to run from anywhere: a closed standard stream is
/// replaced by the null device (so no file of ours lands on it), and a
/// broken pipe or a file size limit turns into a failed write, not a signal.
void prepareProcess();

// Names are byte strings, used exactly as given; a name with a NUL byte in it
// names no file (cut at the NUL, it would name another).

/// Opens an existing file for reading as raw bytes; -1 when it cannot be.
[[nodiscard]] int openForReading(std::string_view name);
/// Creates a file, or empties an existing one, for writing raw bytes; -1 on failure.
[[nodiscard]] int createForWriting(std::string_view name);
/// Opens an existing file for writing without emptying it; -1 on failure.
[[nodiscard]] int openForRewriting(std::string_view name);
/// Creates a nameless scratch file in the folder of `name`; -1 on failure.
[[nodiscard]] int createScratchFileBeside(std::string_view name);
/// Creates a nameless scratch file in the system's temporary folder; -1 on failure.
[[nodiscard]] int createScratchFileInTemporaryFolder();

/// One read of up to `space.size()` bytes: the count, 0 at the end, -1 on error.
[[nodiscard]] long long readSome(int fd, std::span<char> space);
/// Makes the word typed at the prompt a name: on Windows, a name piped in
/// that is not UTF-8 is read in the ANSI code page; elsewhere, the bytes as
/// typed stay. False when no memory can be had for the name.
[[nodiscard]] bool nameFromTypedWord(ByteString& word);
/// Shows a name on a console that takes text apart from bytes (a Windows
/// console), as the user typed it; false, writing nothing, on anything else.
[[nodiscard]] bool writeNameToConsole(int fd, std::string_view name);
/// Writes every byte, through short writes and interruptions.
[[nodiscard]] bool writeAll(int fd, std::string_view bytes);
/// Moves `from` back to its start and empties `to`, ready for copying one into the other.
[[nodiscard]] bool rewindAndEmpty(int from, int to);
/// Closes `fd`; false when the system reports that the data may be lost.
[[nodiscard]] bool closeFile(int fd);

/// True when `fd` is a terminal a person reads (a Windows console), not a file or a pipe.
[[nodiscard]] bool isTerminal(int fd);
/// True when the console closes as the program ends: one opened for it alone, as Explorer opens
/// one for a program its verb starts, whose last words would vanish unread.
[[nodiscard]] bool consoleClosesWithProgram();

/// True when `name` leads to the same file as the open `fd` (a link, say).
[[nodiscard]] bool isSameFile(std::string_view name, int fd);
/// True when two open descriptors refer to one regular file.
[[nodiscard]] bool isSameRegularFile(int fdA, int fdB);

/// Standard input as the console dialogue reads it. A Windows console is
/// read in UTF-16 and its text handed on as UTF-8, the form of the program's
/// names; what one read of it gave and the caller has not yet taken waits
/// here for the next.
class ConsoleInput {
 public:
  explicit ConsoleInput(int fd) : fd_(fd) {}
  /// One read of up to `space.size()` bytes, as `readSome`.
  [[nodiscard]] long long readSome(std::span<char> space);

 private:
  int fd_;
#if defined(_WIN32)
  wchar_t carriedSurrogate_ = 0;  // the first half of a pair that a read cut
  ByteString pending_;            // handed on up to `handedOn_`
  std::size_t handedOn_ = 0;
#endif
};

}  // namespace stpconv::platform
