// Inputs too large for the quick suites: one of more than 4 GiB converts
// right and the program's memory does not grow with it (no 32-bit sizes,
// offsets or counts); lines of hundreds of MiB meet a memory limit, and take
// no more memory than their output must hold. The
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

// Under a limit of about 440 MiB of address space: a line longer than the
// block is converted as its parts are read, so one of any length takes the
// block's memory and no more; only what its output needs after bytes still to
// come is held (a WTW pair's first line, a key before its separator), and a
// line whose held part the memory cannot hold is reported as memory running
// out, after the lines before it.
TEST(LargeLine, ALongLineTakesOnlyTheMemoryOfWhatItsOutputMustHold) {
  if (const std::string why = whyMemoryLimitsCannotBeTested(); !why.empty()) GTEST_SKIP() << why;
  constexpr unsigned long kLimit = 450000UL * 1024;
  struct Case {
    std::string what, name;
    std::string before;  // the lines before the long one
    std::string keyEnd;  // what ends the long line's first field
    std::size_t lineLength;
    std::string wantEnd;  // how standard output ends
    std::string wantFileStart;
    // Of resident memory the run may take: a bound loose enough for what the test's own process
    // leaves in a child it starts, tight enough to tell a line streamed from one held.
    long mostMemoryMiB;
  };
  const Case cases[] = {
      {"a 600 MiB CSV value, longer than the limit", "in.csv", "AB,cde\r\n", ",", 600u << 20, "v\r\nEF\tghi\r\n",
       "AB\tcde\r\nKEY\tvvv", 64},
      {"a 200 MiB ZTP value", "in.ztp", "AB,cde\r\n", ",", 200u << 20, "v\tKEY\r\nghi\tEF\r\n",
       "EVENT MESSAGE=\"AB,cde\"\r\nvvv", 64},
      {"a 300 MiB WTW first line, held", "in.wtw", "", ",", 300u << 20, "v\r\n", "EF,ghi\tKEY,vvv", 320},
      {"a 300 MiB CSV key, held", "in.csv", "AB,cde\r\n", "", 300u << 20, "v\tv,\r\nEF\tghi\r\n", "AB\tcde\r\nKEYvvv", 320},
      {"a 500 MiB WTW first line cannot be held", "in.wtw", "AB\r\nCD\r\n", ",", 500u << 20,
       "CD\tAB\r\nOUT OF MEMORY: in.wtw", "CD\tAB\r\n", 460},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // A key held ends after the long run of bytes, with a value of its own.
    writeFile(dir / c.name, c.before + "KEY" + c.keyEnd + std::string(c.lineLength, 'v') + (c.keyEnd.empty() ? ",v," : "") +
                                "\r\nEF,ghi\r\n");
    const RunResult r = runProgram({.arguments = {c.name}, .folder = dir.path(), .memoryLimit = kLimit});
    std::filesystem::remove(dir / c.name);
    EXPECT_EQ(0, r.exitStatus) << c.what;
    EXPECT_TRUE(r.output.ends_with(c.wantEnd)) << c.what << ": " << r.output.substr(r.output.size() - std::min<std::size_t>(r.output.size(), 60));
    EXPECT_TRUE(readFile(dir / "in.stp").starts_with(c.wantFileStart)) << c.what;
    EXPECT_LT(r.peakRssKiB, c.mostMemoryMiB * 1024) << c.what;
  }
}

}  // namespace
}  // namespace stpconv::e2e
