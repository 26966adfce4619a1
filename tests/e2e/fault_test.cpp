// Faults from outside: permissions, unreadable files, and hostile content.
// Every row runs the real program and checks what it printed, its status and
// what is on disk afterwards.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "e2e/process.h"
#include "reference_conversion.h"
#include "stream/batch_stream.h"
#include "test_inputs.h"

namespace fs = std::filesystem;

namespace stpconv::e2e {
namespace {

using namespace std::string_literals;
using stpconv::testing::referenceConversion;

TEST(Faults, AnUnprivilegedUserIsRefusedCleanly) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to an unprivileged user";
  if (testsWindowsProgram()) GTEST_SKIP() << "wine will not run for a user who does not own its prefix";
  struct Case {
    std::string what;
    fs::perms inputMode, outputMode, folderMode;
    bool outputExists;
    std::string wantOutput;
  };
  const auto rw = fs::perms(0644);
  const Case cases[] = {
      {"input unreadable", fs::perms::none, rw, fs::perms(0777), false, "FAILED TO OPEN FILE: a.csv"},
      {"output read-only", rw, fs::perms(0444), fs::perms(0777), true, "FAILED TO CREATE FILE : a.stp"},
      {"folder read-only", rw, rw, fs::perms(0555), false, "FAILED TO CREATE FILE : a.stp"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir / "a.csv", "AB,CD\r\n");
    fs::permissions(dir / "a.csv", c.inputMode);
    if (c.outputExists) {
      writeFile(dir / "a.stp", "old");
      fs::permissions(dir / "a.stp", c.outputMode);
    }
    fs::permissions(dir.path(), c.folderMode);
    const RunResult r = runProgram({.arguments = {"a.csv"}, .folder = dir.path(), .asNobody = true});
    fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(0, r.exitStatus) << c.what;
    EXPECT_EQ(c.wantOutput, r.output) << c.what;
    EXPECT_EQ(c.outputExists, fs::exists(dir / "a.stp")) << c.what;
    if (c.outputExists) {
      EXPECT_EQ("old", readFile(dir / "a.stp")) << c.what;
    }
  }
}

TEST(Faults, AnOutputLinkedToTheInputConvertsInAFolderTheUserCannotWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to an unprivileged user";
  if (testsWindowsProgram()) GTEST_SKIP() << "wine will not run for a user who does not own its prefix";
  const std::string input = "AB,CD\r\nNAME,Value\r\n";
  for (const bool hardLink : {true, false}) {
    TempDir dir;
    writeFile(dir / "x.csv", input);
    fs::permissions(dir / "x.csv", fs::perms(0666));  // the user may write the input, and so the output
    if (hardLink) {
      fs::create_hard_link(dir / "x.csv", dir / "x.stp");
    } else {
      fs::create_symlink("x.csv", dir / "x.stp");
    }
    fs::permissions(dir.path(), fs::perms(0555));
    const RunResult r = runProgram({.arguments = {"x.csv"}, .folder = dir.path(), .asNobody = true});
    fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(0, r.exitStatus) << hardLink;
    EXPECT_EQ("AB\tCD\r\nNAME\tValue\r\n", r.output) << hardLink;
    EXPECT_EQ("AB\tCD\r\nNAME\tValue\r\n", readFile(dir / "x.stp")) << hardLink;
  }
}

TEST(Faults, AFileThatOpensButCannotBeReadIsReportedAsUnopenable) {
  TempDir dir;
  fs::create_symlink("/proc/self/mem", dir / "mem.csv");  // opens, then every read at offset 0 fails
  const RunResult r = runProgram({.arguments = {"mem.csv"}, .folder = dir.path()});
  EXPECT_EQ(0, r.exitStatus);
  EXPECT_EQ("FAILED TO OPEN FILE: mem.csv", r.output);
  EXPECT_FALSE(fs::exists(dir / "mem.stp"));
}

// Runs the program under every limit of its address space from 2000 to 4000
// KiB, 50 KiB apart, through the limits where memory runs out at its start.
// It must always exit with 0, never abort; its output under each limit is
// returned. A run that cannot even load the C library (exit status 127,
// nothing printed) is left out.
std::vector<std::string> outputsUnderTightMemory(const RunOptions& options) {
  std::vector<std::string> outputs;
  for (unsigned long kib = 2000; kib <= 4000; kib += 50) {
    RunOptions limited = options;
    limited.memoryLimit = kib * 1024;
    limited.discardStderr = true;
    const RunResult r = runProgram(limited);
    if (r.exitStatus == 127 && r.output.empty()) continue;
    EXPECT_EQ(0, r.exitStatus) << kib << " KiB: " << r.output.substr(0, 200);
    outputs.push_back(r.output);
  }
  return outputs;
}

TEST(Faults, MemoryRunningOutAtTheStartIsReportedAsWhatFailed) {
  if (const std::string why = whyMemoryLimitsCannotBeTested(); !why.empty()) GTEST_SKIP() << why;
  for (const auto& [type, name] : testing::kFileTypes) {
    TempDir dir;
    const std::string input = "Message\r\nAB,CD\r\nEF:GH\r\n";
    writeFile(dir / name, input);
    const std::string converted = referenceConversion(type, input);
    // The file opens; memory for the block it is read into may be missing, which the message names.
    const std::string readFailed = "OUT OF MEMORY: "s + name;
    std::map<std::string, int> seen;
    for (const std::string& output : outputsUnderTightMemory({.arguments = {name}, .folder = dir.path()})) {
      EXPECT_TRUE(output == converted || output == readFailed) << name << ": " << output;
      ++seen[output];
    }
    EXPECT_GT(seen[readFailed], 0) << name << ": no limit tried left the block missing";
    EXPECT_GT(seen[converted], 0) << name << ": no limit tried was enough";
  }
}

TEST(Faults, ATypedNameTooLongToHoldIsRejectedNotAborted) {
  if (const std::string why = whyMemoryLimitsCannotBeTested(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  const std::string name(250000, 'n');
  // Held whole or in part, the name is reported as far as it was held; a part is never opened.
  const std::string failed = "INPUT THE FILE NAME TO CONVERT:" + consoleLineEnd() + "FAILED TO OPEN FILE: ";
  int wholeNames = 0;
  for (const std::string& output : outputsUnderTightMemory({.folder = dir.path(), .stdinBytes = name + "\n"})) {
    const std::string_view reported = std::string_view(output).substr(std::min(output.size(), failed.size()));
    EXPECT_TRUE(output.starts_with(failed) && name.starts_with(reported)) << output.substr(0, 200);
    wholeNames += reported.size() == name.size();
  }
  EXPECT_GT(wholeNames, 0) << "no limit tried was enough to hold the name";
}

// Lines of every length up to 700 bytes, so that line ends fall near the
// end of every read block, then a line far longer than a block, NUL bytes,
// and a last line without a line end.
std::string linesOfEveryLength() {
  std::string input;
  for (std::size_t length = 0; input.size() < 3 * BatchStream::kBlockSize; ++length) {
    input += "k" + std::to_string(length) + ",:" + std::string(length % 700, static_cast<char>(0x80 + length % 128));
    input += "\r\n";
  }
  input += "LONG:" + std::string(3 << 20, 'v') + "\r\n";
  input += "N1:" + "\0\0\0"s + "\r\nN2:\x1A\r\n" + std::string(100000, '\0') + "\n";
  return input + "no line end:x";
}

TEST(Faults, HostileContentConvertsExactlyInEveryFormat) {
  struct Case {
    std::string what;
    std::string input;
  };
  std::mt19937 random(20261211);
  constexpr std::size_t kBlock = BatchStream::kBlockSize;
  const Case cases[] = {
      {"lines of every length across read blocks", linesOfEveryLength()},
      {"a 100 MiB line", "AB," + std::string(100u << 20, 'v') + "\r\nCD,x\r\n"},
      {"a million NUL bytes", "AB,x\r\n" + std::string(1000000, '\0') + "\r\nCD,y\r\n"},
      {"random binary", testing::randomInput(random, 4u << 20, testing::RandomShape::AnyBytes)},
      {"ten million empty lines", std::string(10000000, '\n')},
      {"CR without LF everywhere", [] {
         std::string s;
         for (int i = 0; i < 200000; ++i) s += "AB,CD\r";
         return s;
       }()},
      // The unit tests try every length around the end of the first block read; here one, for real.
      {"a first line one byte longer than the block", "AB," + std::string(kBlock - 3, 'x') + "\r\nCD,1\r\nEF,2\r\nGH"},
  };
  for (const auto& c : cases) {
    for (const auto& [type, name] : testing::kFileTypes) {
      TempDir dir;
      writeFile(dir / name, c.input);
      const std::string expected = referenceConversion(type, c.input);
      const RunResult r = runProgram({.arguments = {name}, .folder = dir.path()});
      EXPECT_FALSE(r.timedOut) << c.what << " " << name;
      // The program's last words say what went wrong, should it fail.
      EXPECT_EQ(0, r.exitStatus) << c.what << " " << name << ": " << r.output.substr(r.output.size() - std::min<std::size_t>(r.output.size(), 200));
      EXPECT_TRUE(expected == r.output) << c.what << " " << name;
      EXPECT_TRUE(expected == readFile(dir / "in.stp")) << c.what << " " << name;
    }
  }
}

}  // namespace
}  // namespace stpconv::e2e
