// Inputs too large for the quick suites: one of more than 4 GiB converts
// right and the program's memory does not grow with it (no 32-bit sizes,
// offsets or counts); lines of hundreds of MiB meet a memory limit. The
// large input goes through pipes, so that no disk has to hold it;
// disk_file_test.cpp has the same on a real file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "e2e/large_input.h"
#include "e2e/process.h"

namespace stpconv::e2e {
namespace {

// Opening one end of a FIFO waits for the other. When the program never
// opens its end (it failed first), opening it here, without waiting, and
// closing it again lets the waiting side go on.
void releaseFifo(const std::filesystem::path& fifo, int flags) {
  const int fd = ::open(fifo.c_str(), flags | O_NONBLOCK);
  if (fd >= 0) ::close(fd);
}

TEST(LargeFile, Over4GiBThroughPipesConvertsRightInConstantMemory) {
  const LargeInput large;
  TempDir dir;
  ASSERT_EQ(0, ::mkfifo((dir / "big.csv").c_str(), 0600));
  ASSERT_EQ(0, ::mkfifo((dir / "big.stp").c_str(), 0600));

  std::thread writer([&] {
    const int fd = ::open((dir / "big.csv").c_str(), O_WRONLY);
    if (fd < 0) return;
    for (std::size_t i = 0; i < large.repeats; ++i) {
      if (!writeAllTo(fd, large.pattern)) break;
    }
    (void)writeAllTo(fd, LargeInput::kTail);
    ::close(fd);
  });
  std::atomic<bool> outputRight = false;
  std::thread reader([&] {
    const int fd = ::open((dir / "big.stp").c_str(), O_RDONLY);
    if (fd < 0) return;
    OutputChecker checker(large);
    std::string block(1 << 20, '\0');
    for (;;) {
      const ssize_t n = ::read(fd, block.data(), block.size());
      if (n <= 0) break;
      checker.take({block.data(), static_cast<std::size_t>(n)});
    }
    ::close(fd);
    outputRight = checker.complete();
  });

  const RunResult r = runProgram({.arguments = {"big.csv"}, .folder = dir.path(), .stdoutMode = Stdout::DevNull,
                                  .timeout = std::chrono::seconds(900)});
  releaseFifo(dir / "big.csv", O_RDONLY);
  releaseFifo(dir / "big.stp", O_WRONLY);
  writer.join();
  reader.join();
  ASSERT_EQ(0, r.exitStatus);
  EXPECT_TRUE(outputRight) << "the output differs from the input's conversion";
  if (!testsEmulatedProgram()) {  // under an emulator the peak is the emulator's, not the program's
    EXPECT_LT(r.peakRssKiB, 16 * 1024) << "peak memory grew with the input";
  }
}

// Under a limit of about 440 MiB of address space: the block that holds a
// line doubles until the line fits, and every line is converted where it
// lies, its fields moved or rotated there, so a line that can be held can be
// converted. Under about 700 MiB, a 256 MiB block cannot double (768 MiB
// with the old one), but can grow by half.
TEST(LargeLine, RunningOutOfMemoryIsReportedAsWhatFailed) {
  if (const std::string why = whyMemoryLimitsCannotBeTested(); !why.empty()) GTEST_SKIP() << why;
  constexpr unsigned long kLimit = 450000UL * 1024;
  struct Case {
    std::string what, name;
    std::string before;  // the lines before the long one
    std::size_t lineLength;
    std::string wantEnd;  // how standard output ends
    std::string wantFileStart;
    unsigned long limit = kLimit;
  };
  const Case cases[] = {
      {"a 200 MiB CSV line", "in.csv", "AB,cde\r\n", 200u << 20, "v\r\nEF\tghi\r\n", "AB\tcde\r\nKEY\tvvv"},
      {"a 200 MiB ZTP value", "in.ztp", "AB,cde\r\n", 200u << 20, "v\tKEY\r\nghi\tEF\r\n",
       "EVENT MESSAGE=\"AB,cde\"\r\nvvv"},
      {"a 200 MiB WTW first line", "in.wtw", "", 200u << 20, "v\r\n", "EF,ghi\tKEY,vvv"},
      {"a 300 MiB line cannot be held", "in.csv", "AB,cde\r\n", 300u << 20, "\r\nOUT OF MEMORY: in.csv",
       "AB\tcde\r\n"},
      {"a 300 MiB line, with room for half as much again", "in.csv", "AB,cde\r\n", 300u << 20,
       "v\r\nEF\tghi\r\n", "AB\tcde\r\nKEY\tvvv", 720000UL * 1024},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir / c.name, c.before + "KEY," + std::string(c.lineLength, 'v') + "\r\nEF,ghi\r\n");
    const RunResult r = runProgram({.arguments = {c.name}, .folder = dir.path(), .memoryLimit = c.limit});
    std::filesystem::remove(dir / c.name);
    EXPECT_EQ(0, r.exitStatus) << c.what;
    EXPECT_TRUE(r.output.ends_with(c.wantEnd)) << c.what;
    EXPECT_TRUE(readFile(dir / "in.stp").starts_with(c.wantFileStart)) << c.what;
  }
}

}  // namespace
}  // namespace stpconv::e2e
