// The real program on real files in a temporary folder: the echo and the
// file compared byte for byte, and every failure with what is left on disk.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "e2e/process.h"
#include "reference_conversion.h"

namespace fs = std::filesystem;

namespace stpconv::e2e {
namespace {

using namespace std::string_literals;
using stpconv::testing::referenceConversion;

const std::string kPrompt = "INPUT THE FILE NAME TO CONVERT:" + consoleLineEnd();

// Everything in a folder, by name: file contents, link targets, folders.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_symlink()) {
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      entries[name] = "folder";
    } else {
      entries[name] = readFile(entry.path());
    }
  }
  return entries;
}

// The environment that makes the program under test fail as `settings` say (see faulty_io.cpp):
// its system calls preloaded, or for the Node program, Node's own file calls replaced. Empty
// when faults cannot be injected into the program under test.
std::vector<std::string> withFaults(std::vector<std::string> settings) {
  if (testsNodeProgram()) {
    settings.push_back("NODE_OPTIONS=--require \""s + FAULTY_FS_SCRIPT + "\"");
  } else if (!testsEmulatedProgram()) {
    settings.push_back("LD_PRELOAD="s + FAULTY_IO_LIBRARY);
    // A sanitized build wants its runtime loaded first; the preloaded calls come before it here.
    settings.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  } else {
    return {};
  }
  return settings;
}
const std::string kNoFaultInjection = "the failing call is preloaded into a native program only: under an emulator, "
                                      "LD_PRELOAD reaches the emulator, not the program";

// A CSV input of many lines of varied length, some unusable, CR LF ended.
std::string sampleCsv(std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    text += "key" + std::to_string(i) + "," + std::string(i % 97, static_cast<char>('a' + i % 26));
    text += (i % 13 == 0) ? ",more\r\n" : (i % 17 == 0 ? "\n" : "\r\n");
    if (i % 31 == 0) text += "no separator\r\n";
  }
  return text;
}

// A WTW input of many lines, every one able to open a pair.
std::string sampleWtw(std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) text += "line " + std::to_string(i) + ", " + std::string(i % 40, 'w') + "\r\n";
  return text;
}

TEST(Conversion, EachExampleGivesTheExpectedBytesInTheFileAndOnTheConsole) {
  for (const std::string name : {"events.ztp", "alarms.wtw", "settings.typ", "values.csv"}) {
    TempDir dir;
    const std::string stem = fs::path(name).stem().string();
    fs::copy_file(fs::path(EXAMPLES_DIR) / name, dir / name);
    const std::string expected = readFile(fs::path(EXPECTED_DIR) / (stem + ".stp"));
    ASSERT_FALSE(expected.empty());

    const RunResult r = runProgram({.arguments = {name}, .folder = dir.path()});
    EXPECT_EQ(0, r.exitStatus) << name;
    EXPECT_EQ(expected, r.output) << name;
    EXPECT_EQ(expected, readFile(dir / (stem + ".stp"))) << name;
  }
}

TEST(Conversion, OnlyTheFirstArgumentIsConvertedAndTheSuffixIsLowerCase) {
  TempDir dir;
  writeFile(dir / "A.CSV", "AB,CD\r\n");
  writeFile(dir / "b.csv", "EF,GH\r\n");
  const RunResult r = runProgram({.arguments = {"A.CSV", "b.csv"}, .folder = dir.path()});
  EXPECT_EQ(0, r.exitStatus);
  EXPECT_EQ("AB\tCD\r\n", r.output);
  EXPECT_EQ("AB\tCD\r\n", readFile(dir / "A.stp"));
  EXPECT_FALSE(fs::exists(dir / "b.stp"));
}

TEST(Conversion, ANameTypedAtThePromptIsConvertedWhateverItsLength) {
  TempDir dir;
  fs::path folder = dir.path();
  std::string name;
  for (int i = 0; i < 8; ++i) {  // a path of over 1600 bytes: no name buffer cuts it short
    const std::string part(200, static_cast<char>('a' + i));
    folder /= part;
    name += part + "/";
  }
  fs::create_directories(folder);
  writeFile(folder / "in.typ", "AB:CD\r\n");
  name += "in.typ";
  const RunResult r = runProgram({.folder = dir.path(), .stdinBytes = "\n  " + name + "\n"});
  EXPECT_EQ(0, r.exitStatus);
  EXPECT_EQ(kPrompt + "AB\tCD\r\n", r.output);
  EXPECT_EQ("AB\tCD\r\n", readFile(folder / "in.stp"));
}

// Names in any language, as Windows users have them: given as arguments
// (dropping a file on the program passes its full path the same way).
TEST(Names, FilesOfAnyNameConvert) {
  std::string longFolder;
  for (char c = 'a'; c <= 'f'; ++c) longFolder += std::string(55, c) + "/";  // over 300 characters
  const std::string names[] = {
      "Z\xC3\xA4hler.csv",                                // Latin-1: Zähler
      "\xCE\xB1\xCE\xB2\xCE\xB3.csv",                    // Greek
      "\xD0\xA1\xD1\x87\xD1\x91\xD1\x82.typ",            // Cyrillic
      "Z\xC3\xA4hler_\xE6\xB8\xA9\xE5\xBA\xA6.csv",         // Latin-1 and CJK together
      "\xF0\x9F\x93\x88 chart.csv",                       // an emoji, past U+FFFF
      "my data file.CSV",
      longFolder + "\xE6\xB8\xA9\xE5\xBA\xA6.csv",
  };
  for (const std::string& name : names) {
    TempDir dir;
    const fs::path input = dir.path() / fs::path(name);
    fs::create_directories(input.parent_path());
    writeFile(input, "AB:CD,EF\r\n");
    const RunResult r = runProgram({.arguments = {name}, .folder = dir.path()});
    const std::string want = name.ends_with(".typ") ? "AB\tCD,EF\r\n" : "AB:CD\tEF\r\n";
    EXPECT_EQ(0, r.exitStatus) << name;
    EXPECT_EQ(want, r.output) << name;
    fs::path output = input;
    EXPECT_EQ(want, readFile(output.replace_extension(".stp"))) << name;
  }
}

TEST(Names, NamesTypedThroughAPipeConvert) {
  // A script may pipe a name in UTF-8, or, on Windows, in the ANSI code page
  // (café as 63 61 66 E9), which names the same file there; on Linux a name
  // is its bytes.
  struct Case {
    std::string typed, file;
  };
  const Case cases[] = {
      {"\xCE\xB1\xCE\xB2.csv", "\xCE\xB1\xCE\xB2.csv"},
      {"caf\xE9.csv", testsWindowsProgram() ? "caf\xC3\xA9.csv" : "caf\xE9.csv"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir / c.file, "AB,CD\r\n");
    const RunResult r = runProgram({.folder = dir.path(), .stdinBytes = c.typed + "\n"});
    EXPECT_EQ(0, r.exitStatus) << c.typed;
    if (testsNodeProgram() && c.typed == "caf\xE9.csv") {  // Node opens files by names as text
      EXPECT_EQ(kPrompt + "FAILED TO OPEN FILE: caf\xE9.csv", r.output);
      continue;
    }
    EXPECT_EQ(kPrompt + "AB\tCD\r\n", r.output) << c.typed;
    EXPECT_EQ("AB\tCD\r\n", readFile(dir / fs::path(c.file).replace_extension(".stp"))) << c.typed;
  }
}

// On Linux a name is its bytes, whatever they are. Node hands a program its arguments as text and
// opens files by names as text, so there a name that is not UTF-8 names no file: it is reported
// as it was given, and never stands for the file whose name replaces each bad byte with U+FFFD.
TEST(Names, ANameThatIsNotUtf8ConvertsOrIsReportedUnchanged) {
  if (testsWindowsProgram()) GTEST_SKIP() << "Windows names are UTF-16: an argument's bytes are not a name there";
  const std::string name = "caf\xE9.csv";
  const std::string replaced = "caf\xEF\xBF\xBD.csv";  // as Node would read it
  for (const bool typed : {false, true}) {
    TempDir dir;
    writeFile(dir / name, "AB,CD\r\n");
    writeFile(dir / replaced, "XY,Z\r\n");
    const RunResult r = typed ? runProgram({.folder = dir.path(), .stdinBytes = name + "\n"})
                              : runProgram({.arguments = {name}, .folder = dir.path()});
    const std::string prompt = typed ? kPrompt : "";
    EXPECT_EQ(0, r.exitStatus);
    if (testsNodeProgram()) {
      EXPECT_EQ(prompt + "FAILED TO OPEN FILE: " + name, r.output) << typed;
      EXPECT_FALSE(fs::exists(dir / "caf\xEF\xBF\xBD.stp")) << typed;
    } else {
      EXPECT_EQ(prompt + "AB\tCD\r\n", r.output) << typed;
    }
  }
  if (!testsNodeProgram()) return;
  // Node's --title rewrites the arguments the system keeps: with the bytes given unknown, a name
  // holding U+FFFD may be one Node changed, and is reported as Node gave it, never opened.
  TempDir dir;
  writeFile(dir / name, "AB,CD\r\n");
  writeFile(dir / replaced, "XY,Z\r\n");
  const RunResult r = runProgram({.arguments = {name}, .folder = dir.path(), .environment = {"NODE_OPTIONS=--title=stpconv-test"}});
  EXPECT_EQ(0, r.exitStatus);
  EXPECT_EQ("FAILED TO OPEN FILE: " + replaced, r.output);
  EXPECT_FALSE(fs::exists(dir / "caf\xEF\xBF\xBD.stp"));
}

TEST(Names, AMissingNameIsReportedWhole) {
  const std::string name = "Z\xC3\xA4hler_\xE6\xB8\xA9\xE5\xBA\xA6_\xF0\x9F\x93\x88.csv";
  TempDir dir;
  const RunResult byArgument = runProgram({.arguments = {name}, .folder = dir.path()});
  EXPECT_EQ("FAILED TO OPEN FILE: " + name, byArgument.output);
  const RunResult typed = runProgram({.folder = dir.path(), .stdinBytes = name + "\n"});
  EXPECT_EQ(kPrompt + "FAILED TO OPEN FILE: " + name, typed.output);
}

struct FailureCase {
  std::string what;
  std::function<void(const TempDir&)> setUp;
  std::vector<std::string> arguments;
  std::string stdinBytes;
  std::string wantOutput;
};

TEST(Failures, AreReportedWithStatusZeroAndLeaveEveryFileAsItWas) {
  const FailureCase cases[] = {
      {"missing input", [](const TempDir&) {}, {"missing.ztp"}, "", "FAILED TO OPEN FILE: missing.ztp"},
      {"input is a folder", [](const TempDir& d) { fs::create_directory(d / "d.csv"); }, {"d.csv"}, "",
       "FAILED TO OPEN FILE: d.csv"},
      {"unknown extension", [](const TempDir& d) { writeFile(d / "data.txt", "AB,CD\r\n"); }, {"data.txt"}, "",
       "FAILED TO RECOGNIZE FILE TYPE: TXT"},
      {"no extension", [](const TempDir& d) { writeFile(d / "data", "AB,CD\r\n"); }, {"data"}, "",
       "FAILED TO RECOGNIZE FILE TYPE: "},
      {"last dot in a folder name",
       [](const TempDir& d) {
         fs::create_directory(d / "old.dir");
         writeFile(d / "old.dir" / "data", "AB,CD\r\n");
       },
       {"old.dir/data"}, "", "FAILED TO RECOGNIZE FILE TYPE: DIR/DATA"},
      {"output name is a folder",
       [](const TempDir& d) {
         writeFile(d / "a.csv", "AB,CD\r\n");
         fs::create_directory(d / "a.stp");
       },
       {"a.csv"}, "", "FAILED TO CREATE FILE : a.stp"},
      {"no name typed", [](const TempDir&) {}, {}, "", kPrompt + "FAILED TO OPEN FILE: "},
      {"only blank lines typed", [](const TempDir&) {}, {}, " \n\t\r\n", kPrompt + "FAILED TO OPEN FILE: "},
      {"typed name is one word", [](const TempDir&) {}, {}, "   missing.ztp extra\n",
       kPrompt + "FAILED TO OPEN FILE: missing.ztp"},
      // Cut at the NUL, this name would open "abc" and then write over it.
      {"typed name holds a NUL", [](const TempDir& d) { writeFile(d / "abc", "AB,CD\r\n"); }, {}, "abc\0.csv\n"s,
       kPrompt + "FAILED TO OPEN FILE: abc\0.csv"s},
  };
  for (const auto& c : cases) {
    TempDir dir;
    c.setUp(dir);
    const auto before = snapshot(dir.path());
    const RunResult r = runProgram({.arguments = c.arguments, .folder = dir.path(), .stdinBytes = c.stdinBytes});
    EXPECT_FALSE(r.timedOut) << c.what;
    EXPECT_EQ(0, r.exitStatus) << c.what;
    EXPECT_EQ(c.wantOutput, r.output) << c.what;
    EXPECT_EQ(before, snapshot(dir.path())) << c.what;
  }
}

TEST(Failures, ClosedStandardInputWithNoArgumentEndsAtOnce) {
  TempDir dir;
  const RunResult r = runProgram({.folder = dir.path(), .stdinMode = Stdin::Closed});
  EXPECT_EQ(0, r.exitStatus);
  EXPECT_EQ(kPrompt + "FAILED TO OPEN FILE: ", r.output);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(Console, ABrokenStandardOutputNeverCostsTheFile) {
  const std::string input = sampleCsv(60000);  // several read blocks
  const std::string expected = referenceConversion(FileType::Csv, input);
  ASSERT_GT(expected.size(), std::size_t{1} << 20);
  for (const Stdout mode : {Stdout::Closed, Stdout::DevFull, Stdout::PipeClosedEarly}) {
    TempDir dir;
    writeFile(dir / "big.csv", input);
    const RunResult r = runProgram({.arguments = {"big.csv"}, .folder = dir.path(), .stdoutMode = mode});
    EXPECT_EQ(0, r.exitStatus) << static_cast<int>(mode);
    EXPECT_EQ(expected, readFile(dir / "big.stp")) << static_cast<int>(mode);
  }
}

// WTW output lines pair up again, nearly as long as the lines they came
// from: echoed into its own input, a run would read its echo for ever.
TEST(Console, EchoingIntoAFileOfTheRunIsLeftOutSoTheFileHoldsTheConversionOnce) {
  if (testsWindowsProgram()) {
    GTEST_SKIP() << "wine cannot identify a standard output inherited from Linux "
                    "(GetFileInformationByHandle fails), so the check cannot be seen to work here";
  }
  struct Case {
    std::string what, input, inputName, appendTo;
    FileType type;
  };
  const Case cases[] = {
      {"standard output appended to the input", sampleWtw(40000), "in.wtw", "in.wtw", FileType::Wtw},
      // Small enough for the echo to be gathered and written once the file's bytes are: a larger
      // one goes out piece by piece, each at the offset the file's own write then covers again,
      // and the file would come out right with the echo left in.
      {"standard output appended to the output file", sampleCsv(200), "t.csv", "t.stp", FileType::Csv},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir / c.inputName, c.input);
    const fs::path output = fs::path(c.inputName).replace_extension(".stp");
    if (!fs::exists(dir / output)) writeFile(dir / output, "an old conversion\r\n");
    const RunResult r = runProgram({.arguments = {c.inputName}, .folder = dir.path(),
                                    .stdoutMode = Stdout::AppendToFile, .appendTo = dir / c.appendTo,
                                    .timeout = std::chrono::seconds(30)});
    EXPECT_FALSE(r.timedOut) << c.what;
    EXPECT_EQ(0, r.exitStatus) << c.what;
    EXPECT_TRUE(c.input == readFile(dir / c.inputName)) << c.what;
    EXPECT_TRUE(referenceConversion(c.type, c.input) == readFile(dir / output)) << c.what;
  }
}

TEST(OutputFile, AFailingWriteIsReportedAndNeverRetriedForEver) {
  struct Case {
    std::string what;
    std::string skipReason;  // empty when the row runs
    bool linkToDevFull;
    std::optional<unsigned long> fileSizeLimit;
    std::vector<std::string> environment;
    std::optional<std::uintmax_t> wantSize;  // of the output file afterwards
  };
  const std::vector<std::string> writesTakeNothing = withFaults({"WRITES_TAKE_NOTHING=1"});
  const Case cases[] = {
      {"a full disk", "", true, {}, {}, {}},
      {"a file size limit", testsWindowsProgram() ? "Windows has no file size limit for a process" : "", false,
       1000, {}, 1000},
      {"a write that takes nothing and reports nothing",
       writesTakeNothing.empty() ? kNoFaultInjection : "", false, {}, writesTakeNothing, 0},
  };
  for (const auto& c : cases) {
    if (!c.skipReason.empty()) {
      std::cout << "skipped: " << c.what << ": " << c.skipReason << "\n";
      continue;
    }
    TempDir dir;
    writeFile(dir / "a.csv", sampleCsv(20000));
    if (c.linkToDevFull) fs::create_symlink("/dev/full", dir / "a.stp");
    const RunResult r = runProgram({.arguments = {"a.csv"}, .folder = dir.path(), .fileSizeLimit = c.fileSizeLimit,
                                    .environment = c.environment, .timeout = std::chrono::seconds(30)});
    EXPECT_FALSE(r.timedOut) << c.what;
    EXPECT_EQ(0, r.exitStatus) << c.what;
    EXPECT_TRUE(r.output.ends_with("\r\nFAILED TO WRITE FILE : a.stp"))
        << c.what << ": " << r.output.substr(r.output.size() - std::min<std::size_t>(60, r.output.size()));
    if (c.wantSize) {
      EXPECT_EQ(*c.wantSize, fs::file_size(dir / "a.stp")) << c.what;
    }
  }
}

TEST(OutputFile, AnExistingFileIsReplacedWhole) {
  TempDir dir;
  writeFile(dir / "a.typ", "AB:CD\r\n");
  writeFile(dir / "a.stp", std::string(5000, 'x'));
  EXPECT_EQ(0, runProgram({.arguments = {"a.typ"}, .folder = dir.path()}).exitStatus);
  EXPECT_EQ("AB\tCD\r\n", readFile(dir / "a.stp"));
}

TEST(OutputFile, ANewFileFollowsTheUmask) {
  if (testsWindowsProgram()) GTEST_SKIP() << "Windows files have no POSIX mode bits";
  TempDir dir;
  writeFile(dir / "b.typ", "AB:CD\r\n");
  EXPECT_EQ(0, runProgram({.arguments = {"b.typ"}, .folder = dir.path(), .umask = 027}).exitStatus);
  EXPECT_EQ(fs::perms(0640), fs::status(dir / "b.stp").permissions() & fs::perms::mask);
}

TEST(OutputFile, AnOutputNameLinkedToTheInputStillConvertsRight) {
  const std::string input = sampleCsv(30000);  // more than one read block
  const std::string expected = referenceConversion(FileType::Csv, input);
  for (const bool hardLink : {true, false}) {
    TempDir dir;
    writeFile(dir / "a.csv", input);
    if (hardLink) {
      fs::create_hard_link(dir / "a.csv", dir / "a.stp");
    } else {
      fs::create_symlink("a.csv", dir / "a.stp");
    }
    const RunResult r = runProgram({.arguments = {"a.csv"}, .folder = dir.path()});
    EXPECT_EQ(0, r.exitStatus) << hardLink;
    EXPECT_EQ(expected, r.output) << hardLink;
    EXPECT_EQ(expected, readFile(dir / "a.stp")) << hardLink;
    EXPECT_EQ(hardLink ? 2u : 1u, fs::hard_link_count(dir / "a.csv"));
    EXPECT_EQ(std::vector<fs::path>{}, [&] {  // no scratch file left behind
      std::vector<fs::path> extra;
      for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename() != "a.csv" && e.path().filename() != "a.stp") extra.push_back(e.path());
      return extra;
    }());
  }
}

TEST(Input, AReadErrorIsReportedNotTakenForTheEndOfTheFile) {
  if (withFaults({}).empty()) GTEST_SKIP() << kNoFaultInjection;
  const std::string input = sampleCsv(30000);
  {  // in the middle of the file
    TempDir dir;
    writeFile(dir / "a.csv", input);
    const RunResult r = runProgram({.arguments = {"a.csv"}, .folder = dir.path(),
                                    .environment = withFaults({"FAIL_READ_AFTER=300000"})});
    EXPECT_EQ(0, r.exitStatus);
    EXPECT_TRUE(r.output.ends_with("\r\nFAILED TO READ FILE: a.csv"));
    EXPECT_EQ(input, readFile(dir / "a.csv"));
  }
  {  // at the very first read: the file cannot be read at all
    TempDir dir;
    writeFile(dir / "a.csv", input);
    const RunResult r = runProgram({.arguments = {"a.csv"}, .folder = dir.path(),
                                    .environment = withFaults({"FAIL_READ_AFTER=0"})});
    EXPECT_EQ(0, r.exitStatus);
    EXPECT_EQ("FAILED TO OPEN FILE: a.csv", r.output);
    EXPECT_FALSE(fs::exists(dir / "a.stp"));
  }
}

}  // namespace
}  // namespace stpconv::e2e
