// The input file.
#pragma once

#include <span>
#include <string_view>

#include "stream/byte_source.h"

namespace stpconv {

/// The input file, open for reading as raw bytes.
class InputFile : public ByteSource {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() override { close(); }

  /// Opens `name` for reading; false when it cannot be.
  [[nodiscard]] bool open(std::string_view name);
  [[nodiscard]] long long readSome(std::span<char> space) override;
  void close();
  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace stpconv
