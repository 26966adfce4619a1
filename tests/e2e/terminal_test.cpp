// The console as a person sees it, on a real terminal.
#include <gtest/gtest.h>

#include "e2e/process.h"

namespace stpconv::e2e {
namespace {

using std::chrono::milliseconds;
constexpr milliseconds kPatience{10000};
constexpr milliseconds kStillWaiting{300};

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testsWindowsProgram()) GTEST_SKIP() << "a pty is no Windows console; its keys reach wine, not the program";
  }
};

TEST_F(Terminal, AfterAFailureWithANameFromTheCommandLineTheToolWaitsForEnter) {
  TempDir dir;
  TerminalSession session(dir.path(), {"missing.csv"});
  ASSERT_TRUE(session.waitForScreen("FAILED TO OPEN FILE: missing.csv", kPatience)) << session.screen();
  EXPECT_FALSE(session.waitForExit(kStillWaiting));
  session.type("anything");  // what is typed before Enter is ignored
  EXPECT_FALSE(session.waitForExit(kStillWaiting));
  session.type("\r");
  EXPECT_EQ(0, session.waitForExit(kPatience));
}

TEST_F(Terminal, ASuccessfulRunEndsWithoutWaiting) {
  TempDir dir;
  writeFile(dir / "a.csv", "AB,CD\r\n");
  TerminalSession session(dir.path(), {"a.csv"});
  EXPECT_EQ(0, session.waitForExit(kPatience));
  EXPECT_EQ("AB\tCD\r\n", readFile(dir / "a.stp"));
}

TEST_F(Terminal, ThePromptReadsTheNameAndAFailureAfterItEndsAtOnce) {
  TempDir dir;
  writeFile(dir / "a.csv", "AB,CD\r\n");
  {
    TerminalSession session(dir.path(), {});
    ASSERT_TRUE(session.waitForScreen("INPUT THE FILE NAME TO CONVERT:\r\n", kPatience)) << session.screen();
    session.type("a.csv\r");
    EXPECT_EQ(0, session.waitForExit(kPatience));
    EXPECT_EQ("AB\tCD\r\n", readFile(dir / "a.stp"));
  }
  {
    TerminalSession session(dir.path(), {});
    ASSERT_TRUE(session.waitForScreen("CONVERT:", kPatience));
    session.type("missing.ztp\r");
    ASSERT_TRUE(session.waitForScreen("FAILED TO OPEN FILE: missing.ztp", kPatience)) << session.screen();
    EXPECT_EQ(0, session.waitForExit(kPatience));  // the Enter of the typed name ends the wait
  }
}

// A file whose output lost data gets a note on standard error, for the person at the terminal;
// one redirected to a file, as scripts do, gets nothing, and the echo and the .stp are the
// program's bytes either way.
TEST_F(Terminal, AFileThatLostDataIsToldOnATerminalAndScriptsSeeNothingNew) {
  TempDir dir;
  const std::string lfAlone = "AB,CD\nEF,GH\n";
  const std::string converted = "AB\tC\r\nEF\tG\r\n";
  writeFile(dir / "lf.csv", lfAlone);
  writeFile(dir / "clean.csv", "AB,CD\r\n");
  {
    TerminalSession session(dir.path(), {"lf.csv"});
    ASSERT_TRUE(session.waitForScreen("Note: 2 lines end with LF alone: the rules take each line's last character for a CR, "
                                      "so each lost a real one. Save the file with Windows line ends (CR LF) and convert it again.",
                                      kPatience)) << session.screen();
    EXPECT_EQ(0, session.waitForExit(kPatience));
    EXPECT_EQ(converted, readFile(dir / "lf.stp"));
  }
  {
    TerminalSession session(dir.path(), {"clean.csv"});
    EXPECT_EQ(0, session.waitForExit(kPatience));
    EXPECT_EQ(std::string::npos, session.screen().find("Note")) << session.screen();
  }
  const RunResult r = runProgram({.arguments = {"lf.csv"}, .folder = dir.path(), .stderrTo = dir / "stderr.txt"});
  EXPECT_EQ(0, r.exitStatus);
  EXPECT_EQ(converted, r.output);
  EXPECT_EQ(converted, readFile(dir / "lf.stp"));
  EXPECT_EQ("", readFile(dir / "stderr.txt"));
}

}  // namespace
}  // namespace stpconv::e2e
