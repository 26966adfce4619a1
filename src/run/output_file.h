// Writing the output file and its console echo.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/byte_sink.h"
#include "run/console.h"
#include "memory/fallible_string.h"

namespace stpconv {

/// The output file, created or emptied when the run reaches it.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  /// Creates `outputName`, or empties it. When the name leads to the input
  /// file itself (through a link), the input is kept whole until `close`.
  [[nodiscard]] bool create(std::string_view outputName, int inputFd);
  [[nodiscard]] bool write(std::string_view bytes);
  /// Completes the file; false when any of it may not have reached the disk.
  [[nodiscard]] bool close();
  /// The output file itself, open for writing.
  [[nodiscard]] int fd() const { return finalFd_ >= 0 ? finalFd_ : fd_; }

 private:
  int fd_ = -1;       // where the bytes are written
  int finalFd_ = -1;  // the output file, while fd_ is a scratch file standing in for it
};

/// The run's destination for converted bytes: the console echo and the file.
class EchoedOutputFile : public ByteSink {
 public:
  EchoedOutputFile(Console& console, OutputFile& output) : console_(console), output_(output) {}
  /// Echoes a batch of output lines on the console, then writes it to the
  /// file. Only the file's failure counts: the echo never costs the file.
  [[nodiscard]] bool write(std::string_view outputLines) override;

 private:
  Console& console_;
  OutputFile& output_;
};

}  // namespace stpconv
