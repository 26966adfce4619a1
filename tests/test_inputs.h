// Inputs shared by the tests: the file types with a name for each, and one
// generator of random inputs.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <utility>

#include "convert/file_type.h"

namespace stpconv::testing {

/// Every file type, with a file name that chooses it.
inline constexpr std::pair<FileType, const char*> kFileTypes[] = {
    {FileType::Ztp, "in.ztp"}, {FileType::Wtw, "in.wtw"}, {FileType::Typ, "in.typ"}, {FileType::Csv, "in.csv"}};

enum class RandomShape {
  AnyBytes,      // every byte value alike
  BytesThatMatter,  // the few values the conversions look at
  KeyValueLines,   // lines shaped like keys and values, some long, some with bare LF ends
};

/// `size` random bytes of `shape`.
inline std::string randomInput(std::mt19937& random, std::size_t size, RandomShape shape) {
  const std::string bytes = "ab,:\r\n\n\n\xE9\t\"";
  std::string input;
  input.reserve(size + 400);
  while (input.size() < size) {
    switch (shape) {
      case RandomShape::AnyBytes:
        input += static_cast<char>(random());
        break;
      case RandomShape::BytesThatMatter:
        input += bytes[random() % bytes.size()];
        break;
      case RandomShape::KeyValueLines:
        input.append(random() % 6, 'k');
        input += ",:"[random() % 2];
        input.append(random() % (random() % 8 == 0 ? 300 : 40), 'v');
        input += random() % 8 == 0 ? "\n" : "\r\n";
        break;
    }
  }
  input.resize(size);
  return input;
}

/// Random input of 1 to `maxSize` bytes, of a random shape; now and then a
/// NUL byte lands anywhere.
inline std::string randomInput(std::mt19937& random, std::size_t maxSize) {
  const auto shape = static_cast<RandomShape>(random() % 3);
  std::string input = randomInput(random, 1 + random() % maxSize, shape);
  if (random() % 4 == 0) input[random() % input.size()] = '\0';
  return input;
}

}  // namespace stpconv::testing
