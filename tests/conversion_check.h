// Checks a row of a conversion table everywhere the program meets it: as a
// whole file, and among other lines, where the fast path converts it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reference_conversion.h"
#include "stream_conversion.h"

namespace stpconv::testing {

/// A file's bytes and the bytes its conversion gives.
struct ConversionCase {
  std::string input, want;
};

/// Where a row is placed among other lines, and through what block.
struct Placement {
  std::string before, after;
  std::size_t blockSize;
};

// Lines around a row that leave its lines their roles: an even number of
// lines with a body, so that WTW pairing is closed when the row begins and
// after it ends. `length` is the bytes before the row: 64 to 127 of them put
// the row's first byte at every offset in a 64-byte chunk.
inline std::string linesBefore(std::size_t length) {
  const std::string second = "fb:x,y\r\n";
  return "fa:" + std::string(length - second.size() - 7, 'p') + ",q\r\n" + second;
}

// 1022 empty lines (no WTW pair opens at an empty body, and the ZTP message
// is the first of them) and two more, the second `lastLength` bytes long:
// the 1024th line end, where the fast path closes a round of gathering line
// ends, falls just before the row, at every offset in its 64-byte chunk.
inline std::string linesToTheEndOfARound(std::size_t lastLength) {
  return std::string(1022, '\n') + "r1\n" + std::string(lastLength - 1, 'r') + "\n";
}

inline const std::vector<Placement>& placements() {
  // A block far larger than any row and its lines, so that they make one
  // batch: smaller than the program's own, since so many are made.
  constexpr std::size_t kWholeBatch = std::size_t{64} * 1024;
  static const std::vector<Placement> all = [] {
    const std::string after = "sa:1,2\r\nsb:3,4\r\nsc:5,6\r\nsd:7,8\r\n";
    std::vector<Placement> list;
    for (std::size_t length = 64; length < 128; ++length) {
      for (std::size_t block : {kWholeBatch, std::size_t{64}, std::size_t{100}}) {
        list.push_back({linesBefore(length), after, block});  // small blocks cut batches in the row
      }
    }
    for (std::size_t lastLength = 2; lastLength < 66; ++lastLength) {
      list.push_back({linesToTheEndOfARound(lastLength), after, kWholeBatch});
    }
    return list;
  }();
  return all;
}

/// The row's input, as a whole file, must give `want` through the plain
/// reference and through the program's loop on every fast path, cut into
/// many sizes of reads and blocks. Placed in the middle of a batch at every
/// offset in a 64-byte chunk, at the end of a round of the line-end scan, and
/// across the ends of small blocks, it must give what the plain reference
/// gives for the whole input: there its lines take the fast path, which the
/// file's last line never does.
inline void expectConversion(FileType type, const ConversionCase& c) {
  EXPECT_EQ(c.want, referenceConversion(type, c.input)) << "input: " << c.input;
  std::string middle = c.input;
  if (!middle.ends_with('\n')) middle += '\n';  // a line without CR loses a real byte there too
  for (const FastPath* fastPath : runnableFastPaths()) {
    EXPECT_EQ(c.want, convertInPieces(type, c.input, c.input.size() + 1, c.input.size() + 1, *fastPath))
        << fastPath->name << " input: " << c.input;
    for (std::size_t read : {1, 2, 3, 5, 8, 64}) {
      // A pair or the first line may end a batch; a line longer than the block comes in parts.
      for (std::size_t block : {1, 3, 16, 64}) {
        // Some feed as Node does, letting go of the block while waiting for the next read.
        const bool release = read == 3 || read == 64;
        EXPECT_EQ(c.want, convertFed(type, c.input, {read, block, fastPath, release}))
            << fastPath->name << " read " << read << " block " << block << " input: " << c.input;
      }
    }
  }
  std::vector<std::string> failedPaths;  // one failure per row and path: the placements are many
  for (const Placement& p : placements()) {
    const std::string input = p.before + middle + p.after;
    const std::string want = referenceConversion(type, input);
    for (const FastPath* fastPath : runnableFastPaths()) {
      if (std::find(failedPaths.begin(), failedPaths.end(), fastPath->name) != failedPaths.end()) continue;
      const std::string got = convertInPieces(type, input, input.size(), p.blockSize, *fastPath);
      if (got == want) continue;
      failedPaths.emplace_back(fastPath->name);
      ADD_FAILURE() << fastPath->name << " input: " << c.input << "\nplaced after " << p.before.size()
                    << " bytes, block " << p.blockSize << ": " << firstDifference(want, got);
    }
  }
}

inline void expectConversions(FileType type, std::initializer_list<ConversionCase> cases) {
  for (const ConversionCase& c : cases) expectConversion(type, c);
}

}  // namespace stpconv::testing
