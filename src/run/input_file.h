// The input file.
#pragma once

#include <span>
#include <string_view>


namespace stpconv {

/// The input file, open for reading as raw bytes.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { close(); }

  /// Opens `name` for reading; false when it cannot be.
  [[nodiscard]] bool open(std::string_view name);
  /// One read of up to `space.size()` bytes: the count, 0 at the end, -1 on error.
  [[nodiscard]] long long readSome(std::span<char> space);
  void close();
  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace stpconv
