// The files as the run reads and writes them, and the process set-up. Files are always opened in
// binary mode, and standard output is switched to binary, so that the echo carries the file's
// exact bytes.
#include "run/windows/files.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cstdio>

#include "run/platform.h"
#include "run/windows/long_paths.h"

namespace stpconv::platform {

int openWide(const wchar_t* name, int flags, int mode) {
  int fd = -1;
  // Shared like a POSIX file: another program may read or write it meanwhile.
  if (::_wsopen_s(&fd, name, flags | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, mode) != 0) return -1;
  return fd;
}

int openName(std::string_view name, int flags, int mode) {
  WideString wide;
  return systemName(name, wide) ? openWide(wide.c_str(), flags, mode) : -1;
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

void prepareProcess() {
  std::fflush(stdout);
  (void)::_setmode(::_fileno(stdout), _O_BINARY);
}

int openForReading(std::string_view name) { return openName(name, _O_RDONLY); }

int createForWriting(std::string_view name) {
  return openName(name, _O_WRONLY | _O_CREAT | _O_TRUNC, _S_IREAD | _S_IWRITE);
}

int openForRewriting(std::string_view name) { return openName(name, _O_WRONLY); }

long long readSome(int fd, std::span<char> space) {
  const auto count = static_cast<unsigned>(space.size() < kLargestCall ? space.size() : kLargestCall);
  return ::_read(fd, space.data(), count);
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto count = static_cast<unsigned>(bytes.size() < kLargestCall ? bytes.size() : kLargestCall);
    const int n = ::_write(fd, bytes.data(), count);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool rewindAndEmpty(int from, int to) {
  return ::_lseeki64(from, 0, SEEK_SET) == 0 && ::_chsize_s(to, 0) == 0 && ::_lseeki64(to, 0, SEEK_SET) == 0;
}

bool closeFile(int fd) { return ::_close(fd) == 0; }

}  // namespace stpconv::platform
