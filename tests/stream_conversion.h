// The program's own conversion loop, fed from memory in reads of a chosen
// size, through a block of a chosen size, into a string.
#pragma once

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "convert/conversion_pass.h"
#include "core/convert_input.h"
#include "stream/batch_stream.h"

namespace stpconv::testing {

/// Serves `input` in reads of at most `readSize` bytes.
class CutSource : public ByteSource {
 public:
  CutSource(std::string_view input, std::size_t readSize) : input_(input), readSize_(readSize) {}
  long long readSome(std::span<char> space) override {
    const std::size_t n = std::min({readSize_, space.size(), input_.size()});
    std::memcpy(space.data(), input_.data(), n);
    input_.remove_prefix(n);
    return static_cast<long long>(n);
  }

 private:
  std::string_view input_;
  std::size_t readSize_;
};

class StringSink : public ByteSink {
 public:
  bool write(std::string_view bytes) override {
    bytes_.append(bytes);
    return true;
  }
  std::string bytes_;
};

inline std::string convertInPieces(FileType type, std::string_view input,
                                   std::size_t readSize = std::numeric_limits<std::size_t>::max(),
                                   std::size_t blockSize = BatchStream::kBlockSize,
                                   const FastPath& fastPath = chosenFastPath()) {
  CutSource source(input, readSize);
  BatchStream stream(source, blockSize);
  ConversionPass pass(type, fastPath);
  StringSink sink;
  if (stream.start() != BatchStream::Start::Read) return "(unreadable)";
  if (convertInput(stream, pass, sink) != ConversionResult::Done) return "(failed)";
  return sink.bytes_;
}

}  // namespace stpconv::testing
