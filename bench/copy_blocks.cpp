// The floor for a converter: reads its input in blocks of 512 KiB, the
// converter's own size, and writes each block to a file and to standard
// output, converting nothing.
//
// Usage: copy_blocks INPUT OUTPUT
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

bool writeAll(int fd, const char* bytes, ssize_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, static_cast<size_t>(size));
    if (n < 0) return false;
    bytes += n;
    size -= n;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT\n", argv[0]);
    return 2;
  }
  const int in = ::open(argv[1], O_RDONLY);
  const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in < 0 || out < 0) {
    std::perror("copy_blocks");
    return 1;
  }
  constexpr size_t kBlock = 512 * 1024;
  const std::unique_ptr<char[]> block(new char[kBlock]);
  for (;;) {
    const ssize_t n = ::read(in, block.get(), kBlock);
    if (n == 0) break;
    if (n < 0 || !writeAll(out, block.get(), n) || !writeAll(1, block.get(), n)) {
      std::perror("copy_blocks");
      return 1;
    }
  }
  return ::close(out) == 0 ? 0 : 1;
}
