#include "run/input_file.h"

#include "run/platform.h"

namespace stpconv {

bool InputFile::open(const std::string& name) {
  fd_ = platform::openForReading(name);
  return fd_ >= 0;
}

long long InputFile::readSome(std::span<char> space) { return platform::readSome(fd_, space); }

void InputFile::close() {
  // Only read from: a failed close loses nothing.
  if (fd_ >= 0) (void)platform::closeFile(fd_);
  fd_ = -1;
}

bool readMore(ByteSource& source, LineBuffer& buffer) {
  const std::span<char> room = buffer.makeRoomForRead();
  if (room.empty()) return false;
  const long long n = source.readSome(room);
  if (n < 0) return false;
  if (n == 0) {
    buffer.markEnd();
  } else {
    buffer.commit(static_cast<std::size_t>(n));
  }
  return true;
}

LoadStatus loadInputLines(ByteSource& source, LineBuffer& buffer, LineList& inputLines) {
  buffer.release(inputLines);
  while (!buffer.takeBatch(inputLines)) {
    if (!readMore(source, buffer)) return LoadStatus::ReadFailed;
  }
  return buffer.finished() ? LoadStatus::LastLines : LoadStatus::Lines;
}

}  // namespace stpconv
