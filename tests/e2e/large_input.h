// An input of more than 4 GiB, made of one MiB of lines repeated, and a
// check of its conversion as it streams past.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "reference_conversion.h"

namespace stpconv::e2e {

struct LargeInput {
  static constexpr std::string_view kTail = "TAIL,end";
  static constexpr std::string_view kTailOutput = "TAIL\ten\r\n";

  // One MiB of whole CSV lines: the output is the pattern's output, repeated.
  LargeInput() {
    for (int i = 0; pattern.size() < (1u << 20) - 64; ++i) {
      pattern += "KEY" + std::to_string(i) + "," + std::string(static_cast<std::size_t>(i % 50), 'v') + "\r\n";
    }
    patternOutput = testing::referenceConversion(FileType::Csv, pattern);
    repeats = ((std::size_t{17} << 28) / pattern.size()) + 1;  // over 4.25 GiB
  }

  std::string pattern;
  std::string patternOutput;
  std::size_t repeats = 0;
};

/// Compares output, as it arrives in pieces of any size, with the large
/// input's conversion.
class OutputChecker {
 public:
  explicit OutputChecker(const LargeInput& input) : input_(input) {}
  void take(std::string_view bytes) {
    const std::string_view period = input_.patternOutput;
    while (right_ && !bytes.empty()) {
      const bool inTail = seen_ >= input_.repeats * period.size();
      const std::string_view expected = inTail ? LargeInput::kTailOutput.substr(std::min(seen_ - input_.repeats * period.size(), LargeInput::kTailOutput.size()))
                                               : period.substr(seen_ % period.size());
      const std::size_t n = std::min(bytes.size(), expected.size());
      right_ = n > 0 && bytes.substr(0, n) == expected.substr(0, n);
      seen_ += n;
      bytes.remove_prefix(n);
    }
  }
  /// True when every byte was right and none is missing.
  [[nodiscard]] bool complete() const {
    return right_ && seen_ == input_.repeats * input_.patternOutput.size() + LargeInput::kTailOutput.size();
  }

 private:
  const LargeInput& input_;
  std::size_t seen_ = 0;
  bool right_ = true;
};

/// Writes every byte to `fd`; false when it cannot.
inline bool writeAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace stpconv::e2e
