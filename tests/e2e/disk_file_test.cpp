// The input of more than 4 GiB as a real file on disk, with its output: the
// temporary folder must hold about 9 GiB, so this runs apart from the
// test command's suites (label large-disk).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/large_input.h"
#include "e2e/process.h"

namespace stpconv::e2e {
namespace {

TEST(DiskFile, Over4GiBConvertsRightInConstantMemory) {
  const LargeInput large;
  TempDir dir;
  {
    std::ofstream input(dir / "big.csv", std::ios::binary);
    for (std::size_t i = 0; i < large.repeats; ++i) {
      input.write(large.pattern.data(), static_cast<std::streamsize>(large.pattern.size()));
    }
    input << LargeInput::kTail;
    ASSERT_TRUE(input.flush());
  }
  ASSERT_GT(std::filesystem::file_size(dir / "big.csv"), std::uintmax_t{1} << 32);

  const RunResult r = runProgram({.arguments = {"big.csv"}, .folder = dir.path(), .stdoutMode = Stdout::DevNull,
                                  .timeout = std::chrono::seconds(900)});
  ASSERT_EQ(0, r.exitStatus);
  if (!testsEmulatedProgram()) {  // under an emulator the peak is the emulator's, not the program's
    EXPECT_LT(r.peakRssKiB, 16 * 1024) << "peak memory grew with the input";
  }
  std::filesystem::remove(dir / "big.csv");

  std::ifstream output(dir / "big.stp", std::ios::binary);
  OutputChecker checker(large);
  std::string block(1 << 20, '\0');
  while (output.read(block.data(), static_cast<std::streamsize>(block.size())) || output.gcount() > 0) {
    checker.take({block.data(), static_cast<std::size_t>(output.gcount())});
  }
  EXPECT_TRUE(checker.complete()) << "the output differs from the input's conversion";
}

}  // namespace
}  // namespace stpconv::e2e
