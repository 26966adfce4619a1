#include "run/input_file.h"

#include "run/platform.h"

namespace stpconv {

bool InputFile::open(std::string_view name) {
  fd_ = platform::openForReading(name);
  return fd_ >= 0;
}

long long InputFile::readSome(std::span<char> space) { return platform::readSome(fd_, space); }

void InputFile::close() {
  // Only read from: a failed close loses nothing.
  if (fd_ >= 0) (void)platform::closeFile(fd_);
  fd_ = -1;
}

}  // namespace stpconv
