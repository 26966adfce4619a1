// Reading the input file, batch by batch, as lines.
#pragma once

#include <span>
#include <string>

#include "run/byte_stream.h"
#include "text/line_buffer.h"
#include "text/line_list.h"

namespace stpconv {

/// The input file, open for reading as raw bytes.
class InputFile : public ByteSource {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() override { close(); }

  /// Opens `name` for reading; false when it cannot be.
  [[nodiscard]] bool open(const std::string& name);
  [[nodiscard]] long long readSome(std::span<char> space) override;
  void close();
  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

/// Reads the next block of `source` into `buffer`; false on a read error, or
/// when no memory can be had to hold a line this long.
[[nodiscard]] bool readMore(ByteSource& source, LineBuffer& buffer);

enum class LoadStatus { Lines, LastLines, ReadFailed };

/// Replaces `inputLines` with the next batch, reading as much as it takes to
/// complete a line: what the last batch handed back, then at least one new
/// line, unless the read fails. LastLines marks the batch that ends with the
/// file's last line. The lines are valid until the next call.
[[nodiscard]] LoadStatus loadInputLines(ByteSource& source, LineBuffer& buffer, LineList& inputLines);

}  // namespace stpconv
