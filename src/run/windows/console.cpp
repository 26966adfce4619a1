// The console: what is typed at it, and names shown on it. A console is read and written in
// UTF-16, so that any name can be typed and shown whatever the console's code page; inside the
// program the text is UTF-8, the form of its names.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "run/platform.h"
#include "run/windows/files.h"
#include "run/windows/utf.h"
#include "text/utf8.h"

namespace stpconv::platform {
namespace {

bool isConsole(int fd) {
  DWORD mode = 0;
  return ::GetConsoleMode(handleOf(fd), &mode) != 0;
}


}  // namespace

// The console does not turn an LF into a line end: standard output is binary, for the echo's sake.
const std::string_view kConsoleLineEnd = "\r\n";

// A line typed at a console arrives with CR LF, the CR being white space to the prompt's reading
// of a word, and a byte like any other to the closing wait. A line that begins with Ctrl+Z ends
// the input, as in the runtime's text mode.
long long ConsoleInput::readSome(std::span<char> space) {
  if (!isConsole(fd_)) return platform::readSome(fd_, space);
  if (handedOn_ == pending_.size()) {
    wchar_t typed[1024];
    DWORD count = 0;
    std::size_t start = 0;
    if (carriedSurrogate_ != 0) typed[start++] = std::exchange(carriedSurrogate_, 0);
    if (!::ReadConsoleW(handleOf(fd_), typed + start, static_cast<DWORD>(std::size(typed) - start), &count, nullptr)) {
      return -1;
    }
    std::size_t length = start + count;
    if (length == 0 || typed[0] == 0x1A) return 0;
    if (isHighSurrogate(static_cast<unsigned>(typed[length - 1]))) carriedSurrogate_ = typed[--length];
    handedOn_ = 0;
    if (!utf8FromWide({typed, length}, pending_)) {
      handedOn_ = pending_.size();
      return -1;  // no memory for what was typed: as a console that cannot be read
    }
  }
  const std::size_t n = std::min(pending_.size() - handedOn_, space.size());
  std::memcpy(space.data(), pending_.view().data() + handedOn_, n);
  handedOn_ += n;
  return static_cast<long long>(n);
}

// Scripts that pipe a name in the ANSI code page keep working; a name that
// is UTF-8 is taken as it is.
bool nameFromTypedWord(ByteString& word) {
  if (isConsole(kStandardInput) || isUtf8(word.view())) return true;
  const int length = ::MultiByteToWideChar(CP_ACP, 0, word.c_str(), static_cast<int>(word.size()), nullptr, 0);
  if (length <= 0) return true;
  WideString wide;
  ByteString utf8;
  if (!wide.resizeForFilling(static_cast<std::size_t>(length))) return false;
  ::MultiByteToWideChar(CP_ACP, 0, word.c_str(), static_cast<int>(word.size()), wide.data(), length);
  return utf8FromWide(wide.view(), utf8) && word.assign(utf8.view());
}

bool isTerminal(int fd) { return isConsole(fd); }

// Explorer starts a console program in a console of its own, which closes with it: the program is
// then the only process attached to it.
bool consoleClosesWithProgram() {
  DWORD processes[2];
  return ::GetConsoleProcessList(processes, 2) == 1;
}

bool writeNameToConsole(int fd, std::string_view name) {
  if (!isConsole(fd)) return false;
  WideString wide;
  if (!wideFromUtf8(name, wide)) return false;
  std::wstring_view text = wide.view();
  while (!text.empty()) {
    DWORD written = 0;
    const auto count = static_cast<DWORD>(text.size() < 8192 ? text.size() : 8192);
    if (!::WriteConsoleW(handleOf(fd), text.data(), count, &written, nullptr) || written == 0) break;
    text.remove_prefix(written);
  }
  return true;
}

}  // namespace stpconv::platform
