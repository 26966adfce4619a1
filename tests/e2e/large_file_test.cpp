// Inputs too large for the quick suites: one of more than 4 GiB, made at run
// time, converts right and the program's memory does not grow with it (no
// 32-bit sizes, offsets or counts); lines of hundreds of MiB meet a memory
// limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "reference_conversion.h"
#include "e2e/process.h"

namespace stpconv::e2e {
namespace {

TEST(LargeFile, Over4GiBConvertsRightInConstantMemory) {
  // One MiB of whole lines, repeated: the output is the pattern's output, repeated.
  std::string pattern;
  for (int i = 0; pattern.size() < (1u << 20) - 64; ++i) {
    pattern += "KEY" + std::to_string(i) + "," + std::string(static_cast<std::size_t>(i % 50), 'v') + "\r\n";
  }
  const std::string patternOutput = stpconv::testing::referenceConversion(FileType::Csv, pattern);
  ASSERT_FALSE(patternOutput.empty());
  const std::size_t repeats = ((std::size_t{17} << 28) / pattern.size()) + 1;  // over 4.25 GiB

  TempDir dir;
  {
    std::ofstream input(dir / "big.csv", std::ios::binary);
    for (std::size_t i = 0; i < repeats; ++i) input.write(pattern.data(), static_cast<std::streamsize>(pattern.size()));
    input << "TAIL,end";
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
  std::string chunk(patternOutput.size(), '\0');
  for (std::size_t i = 0; i < repeats; ++i) {
    output.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    ASSERT_TRUE(output && chunk == patternOutput) << "at repeat " << i;
  }
  std::string tail((std::istreambuf_iterator<char>(output)), std::istreambuf_iterator<char>());
  EXPECT_EQ("TAIL\ten\r\n", tail);
}

#if defined(__SANITIZE_ADDRESS__)
#define STPCONV_TESTS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STPCONV_TESTS_SANITIZED 1
#endif
#endif

// Under a limit of about 440 MiB of address space: the block that holds a
// line doubles until the line fits, and a ZTP line also needs room of its
// size to be formed in; TYP and CSV lines are converted where they lie.
TEST(LargeLine, RunningOutOfMemoryIsReportedAsWhatFailed) {
#if defined(STPCONV_TESTS_SANITIZED)
  GTEST_SKIP() << "a sanitized program reserves more address space than the limit";
#endif
  if (testsEmulatedProgram()) GTEST_SKIP() << "the limit would bind the emulator (wine, qemu-user), not the program";
  constexpr unsigned long kLimit = 450000UL * 1024;
  struct Case {
    std::string what, name;
    std::size_t lineLength;
    std::string wantEnd;  // how standard output ends
    std::string wantFileStart;
  };
  const Case cases[] = {
      {"a 200 MiB CSV line converts in place", "in.csv", 200u << 20, "v\r\nEF\tghi\r\n", "AB\tcde\r\nKEY\tvvv"},
      {"a 200 MiB ZTP line cannot be formed", "in.ztp", 200u << 20, "\"\r\nFAILED TO WRITE FILE : in.stp",
       "EVENT MESSAGE=\"AB,cde\"\r\n"},
      {"a 300 MiB line cannot be held", "in.csv", 300u << 20, "\r\nFAILED TO READ FILE: in.csv", "AB\tcde\r\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir / c.name, "AB,cde\r\nKEY," + std::string(c.lineLength, 'v') + "\r\nEF,ghi\r\n");
    const RunResult r = runProgram({.arguments = {c.name}, .folder = dir.path(), .memoryLimit = kLimit});
    std::filesystem::remove(dir / c.name);
    EXPECT_EQ(0, r.exitStatus) << c.what;
    EXPECT_TRUE(r.output.ends_with(c.wantEnd)) << c.what;
    EXPECT_TRUE(readFile(dir / "in.stp").starts_with(c.wantFileStart)) << c.what;
  }
}

}  // namespace
}  // namespace stpconv::e2e
