// POSIX system calls: every call that can fail is checked, and EINTR is retried.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "run/platform.h"
#include "text/utf8.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>

// Under Node the standard streams are Node's own, which Emscripten's isatty does not know.
EM_JS(int, nodeStreamIsTerminal, (int fd), { return require('tty').isatty(fd) ? 1 : 0; });
#endif

namespace stpconv::platform {
namespace {

// A name as the system takes it: followed by a NUL. It is held on the
// stack, so that opening a file never depends on memory being had: a name
// that does not fit is one the system would refuse as too long anyway.
class SystemName {
 public:
  /// False for a name with a NUL in it (cut there, it would name another
  /// file), and for one too long for any call.
  [[nodiscard]] bool hold(std::string_view name, std::string_view suffix = {}) {
    if (name.find('\0') != std::string_view::npos || name.size() + suffix.size() >= sizeof bytes_) {
      errno = ENAMETOOLONG;
      return false;
    }
    if (!name.empty()) std::memcpy(bytes_, name.data(), name.size());
    if (!suffix.empty()) std::memcpy(bytes_ + name.size(), suffix.data(), suffix.size());
    bytes_[name.size() + suffix.size()] = '\0';
    return true;
  }
  [[nodiscard]] char* c_str() { return bytes_; }

 private:
  char bytes_[PATH_MAX];
};

template <typename Call>
auto retryInterrupted(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

int openName(std::string_view name, int flags, mode_t mode = 0) {
#if defined(__EMSCRIPTEN__)
  // Under Node, names reach the system as text: bytes that are not UTF-8 would arrive changed,
  // and could name another file. Such a name names none.
  if (!isUtf8(name)) {
    errno = ENOENT;
    return -1;
  }
#endif
  SystemName held;
  if (!held.hold(name)) return -1;
  return retryInterrupted([&] { return ::open(held.c_str(), flags | O_CLOEXEC, mode); });
}

// `folder` is empty or ends with a separator.
int createScratchFileIn(std::string_view folder) {
  SystemName pattern;
  if (!pattern.hold(folder, ".stpconv-XXXXXX")) return -1;
  const int fd = ::mkostemp(pattern.c_str(), O_CLOEXEC);  // fills in the Xs where they are
  if (fd >= 0) ::unlink(pattern.c_str());               // nameless from now on; gone when closed
  return fd;
}

// A non-blocking descriptor handed to us may refuse a write for a moment;
// wait until it can take more instead of losing the bytes.
bool waitUntilWritable(int fd) {
  pollfd request{fd, POLLOUT, 0};
  return retryInterrupted([&] { return ::poll(&request, 1, -1); }) > 0;
}

}  // namespace

const std::string_view kConsoleLineEnd = "\n";

void prepareProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free descriptor is the one just found closed.
      (void)::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

int openForReading(std::string_view name) { return openName(name, O_RDONLY); }

int createForWriting(std::string_view name) { return openName(name, O_WRONLY | O_CREAT | O_TRUNC, 0666); }

int openForRewriting(std::string_view name) { return openName(name, O_WRONLY); }

int createScratchFileBeside(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return createScratchFileIn(slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1));
}

int createScratchFileInTemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  const std::string_view path = folder != nullptr && *folder != '\0' ? folder : "/tmp";
#if defined(O_TMPFILE)
  // Never has a name, so nothing is left behind whatever way the run ends.
  const int fd = openName(path, O_TMPFILE | O_RDWR, 0600);
  if (fd >= 0) return fd;
#endif
  SystemName folderWithSlash;
  if (path.ends_with('/')) return createScratchFileIn(path);
  return folderWithSlash.hold(path, "/") ? createScratchFileIn(folderWithSlash.c_str()) : -1;
}

long long readSome(int fd, std::span<char> space) {
  return retryInterrupted([&] { return ::read(fd, space.data(), space.size()); });
}

long long ConsoleInput::readSome(std::span<char> space) { return platform::readSome(fd_, space); }

bool nameFromTypedWord(ByteString&) { return true; }

bool writeNameToConsole(int, std::string_view) { return false; }

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitUntilWritable(fd)) continue;
      return false;
    }
    if (n == 0) {
      // Nothing written and no error: retrying could go on for ever. The
      // only reason a file takes nothing is that it is full.
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool rewindAndEmpty(int from, int to) {
  return ::lseek(from, 0, SEEK_SET) == 0 && ::ftruncate(to, 0) == 0 && ::lseek(to, 0, SEEK_SET) == 0;
}

bool closeFile(int fd) {
  // After EINTR the descriptor is already gone on Linux; retrying could close another.
  return ::close(fd) == 0 || errno == EINTR;
}

bool isTerminal(int fd) {
#if defined(__EMSCRIPTEN__)
  return nodeStreamIsTerminal(fd) != 0;
#else
  return ::isatty(fd) == 1;
#endif
}

// A terminal's window stays when the program ends: it belongs to the shell that started it.
bool consoleClosesWithProgram() { return false; }

bool isSameFile(std::string_view name, int fd) {
  SystemName held;
  struct stat named {}, open {};
  if (!held.hold(name) || ::stat(held.c_str(), &named) != 0 || ::fstat(fd, &open) != 0) return false;
  return named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

bool isSameRegularFile(int fdA, int fdB) {
  struct stat a {}, b {};
  if (::fstat(fdA, &a) != 0 || ::fstat(fdB, &b) != 0) return false;
  return S_ISREG(a.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace stpconv::platform
