// Loaded into the program with LD_PRELOAD by the fault tests, to fail what a
// failing disk or device would fail, on demand. For files (not the console):
// - FAIL_READ_AFTER=n: reads deliver n bytes in all, then fail with EIO;
// - WRITES_TAKE_NOTHING=1: every write returns 0, taking nothing, as a write
//   to a full device may.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);
using WriteFunction = ssize_t (*)(int, const void*, size_t);

long long readLimit() {
  static long long limit = [] {
    const char* value = std::getenv("FAIL_READ_AFTER");
    return value == nullptr ? -1LL : std::atoll(value);
  }();
  return limit;
}

bool writesTakeNothing() {
  static bool takeNothing = std::getenv("WRITES_TAKE_NOTHING") != nullptr;
  return takeNothing;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  static const auto realRead = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
  static long long delivered = 0;
  const long long limit = readLimit();
  if (fd <= 2 || limit < 0) return realRead(fd, buffer, count);
  if (delivered >= limit) {
    errno = EIO;
    return -1;
  }
  if (static_cast<long long>(count) > limit - delivered) count = static_cast<size_t>(limit - delivered);
  const ssize_t n = realRead(fd, buffer, count);
  if (n > 0) delivered += n;
  return n;
}

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  static const auto realWrite = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
  if (fd > 2 && count > 0 && writesTakeNothing()) return 0;
  return realWrite(fd, buffer, count);
}
