// The conversion as a machine its callers drive: the steps in the program's order, every failure
// in the program's words, lines longer than the block converted in parts with output in pieces,
// and the longest line a caller allows.
#include "core/conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "memory/held_bytes.h"
#include "reference_conversion.h"
#include "stream_conversion.h"
#include "test_inputs.h"

namespace stpconv {
namespace {

using namespace std::string_literals;

// What happens to the caller's I/O, by step.
struct Script {
  bool opens = true;
  int readsBeforeFailing = -1;  // -1: none fails
  bool creates = true;
  bool writes = true;
  bool closes = true;
  std::size_t readSize = 4;
};

// Drives a conversion of `input` through `script`: the steps taken, one letter each (Open, Read,
// Create, Write, cLose), then what it ended with.
std::string run(Conversion& conversion, std::string_view input, const Script& script, std::string* output = nullptr) {
  std::string steps;
  int reads = 0;
  for (;;) {
    switch (conversion.step()) {
      case Conversion::Step::OpenInput:
        steps += 'O';
        conversion.inputOpened(script.opens);
        break;
      case Conversion::Step::ReadInput: {
        if (steps.empty() || steps.back() != 'R') steps += 'R';
        if (reads++ == script.readsBeforeFailing) {
          conversion.inputFailed();
        } else if (input.empty()) {
          conversion.inputEnded();
        } else {
          const std::span<char> space = conversion.readSpace(script.readSize);
          if (space.empty()) break;
          const std::size_t n = std::min(space.size(), input.size());
          std::memcpy(space.data(), input.data(), n);
          input.remove_prefix(n);
          conversion.inputRead(n);
        }
        break;
      }
      case Conversion::Step::CreateOutput:
        steps += 'C';
        conversion.outputCreated(script.creates);
        break;
      case Conversion::Step::WriteOutput:
        if (steps.back() != 'W') steps += 'W';
        if (output != nullptr) *output += conversion.output();
        conversion.outputWritten(script.writes);
        break;
      case Conversion::Step::CloseOutput:
        steps += 'L';
        conversion.outputClosed(script.closes);
        break;
      case Conversion::Step::Finished:
        return steps + " done";
      case Conversion::Step::Failed: {
        const ConversionFailure& failure = conversion.failure();
        return steps + " " + std::string(nameOf(failure.kind)) + " \"" + std::string(failure.message) +
               std::string(failure.name) + std::string(failure.nameEnd) + "\"";
      }
    }
  }
}

TEST(Conversion, AFileGoesThroughTheProgramsStepsAndEachFailureIsWordedAsTheProgramWordsIt) {
  struct Case {
    std::string name, input;
    Script script;
    std::string want;
  };
  const Case cases[] = {
      {"in.csv", "AB,CD\r\nEF,GH\r\n", {}, "ORCRWRWRL done"},
      {"in.csv", "", {}, "ORCL done"},  // an empty file: created, and nothing to write
      {"in.csv", "AB,CD\r\n", {.opens = false}, "O open \"FAILED TO OPEN FILE: in.csv\""},
      // Its first read failing, a file that opened is one that cannot be opened: a folder, say.
      {"in.csv", "AB,CD\r\n", {.readsBeforeFailing = 0}, "OR open \"FAILED TO OPEN FILE: in.csv\""},
      {"in.csv", "AB,CD\r\nEF,GH\r\n", {.readsBeforeFailing = 2}, "ORCRWR read \"FAILED TO READ FILE: in.csv\""},
      // The type is known once the file has opened and been read, as the program finds it.
      {"notes.txt", "AB,CD\r\n", {}, "OR unknown-type \"FAILED TO RECOGNIZE FILE TYPE: TXT\""},
      {"notes.txt", "AB,CD\r\n", {.opens = false}, "O open \"FAILED TO OPEN FILE: notes.txt\""},
      {"d.x/in.Csv", "AB,CD\r\n", {.creates = false}, "ORC create \"FAILED TO CREATE FILE : d.x/in.stp\""},
      {"in.csv", "AB,CD\r\n", {.writes = false}, "ORCRW write \"FAILED TO WRITE FILE : in.stp\""},
      {"in.csv", "AB,CD\r\n", {.closes = false}, "ORCRWRL write \"FAILED TO WRITE FILE : in.stp\""},
  };
  for (const Case& c : cases) {
    Conversion conversion(Conversion::OfFile{c.name});
    EXPECT_EQ(c.want, run(conversion, c.input, c.script)) << c.name << " " << c.input;
  }
}

TEST(Conversion, BytesOfATypeNamedAreSaidOfNoFile) {
  struct Case {
    std::string type;
    Script script;
    std::string want;
  };
  const Case cases[] = {
      {"csv", {}, "RWRWR done"},
      {"CsV", {}, "RWRWR done"},  // a type in any letter case
      {"txt", {}, " unknown-type \"FAILED TO RECOGNIZE FILE TYPE: TXT\""},
      {"", {}, " unknown-type \"FAILED TO RECOGNIZE FILE TYPE: \""},
      {".csv", {}, " unknown-type \"FAILED TO RECOGNIZE FILE TYPE: .CSV\""},  // a dot names no type
      {"csv", {.readsBeforeFailing = 0}, "R read \"FAILED TO READ FILE\""},
  };
  for (const Case& c : cases) {
    Conversion conversion(Conversion::OfType{c.type});
    EXPECT_EQ(c.want, run(conversion, "AB,CD\r\nEF,GH\r\n", c.script)) << c.type;
  }
  // A block no memory holds, asked for whole; asked for a few bytes at a time, the block is as
  // large as they are.
  constexpr std::size_t kTooLarge = std::size_t{1} << 62;
  Conversion noMemory(Conversion::OfType{"csv"}, {.blockSize = kTooLarge});
  EXPECT_EQ("R memory \"OUT OF MEMORY\"", run(noMemory, "AB,CD\r\n", {.readSize = kTooLarge}));
  Conversion namedNoMemory(Conversion::OfFile{"in.csv"}, {.blockSize = kTooLarge});
  EXPECT_EQ("OR memory \"OUT OF MEMORY: in.csv\"", run(namedNoMemory, "AB,CD\r\n", {.readSize = kTooLarge}));
  Conversion smallReads(Conversion::OfType{"csv"}, {.blockSize = kTooLarge});
  EXPECT_EQ("RWR done", run(smallReads, "AB,CD\r\n", {.readSize = 4}));
}

// Lines longer than the block, of every type, among short ones and at the ends of the file, with
// NULs and CRs anywhere in them: converted in parts, they give the reference's bytes.
TEST(Conversion, LinesLongerThanTheBlockConvertInPartsAsWholeLinesDo) {
  std::mt19937 random(20261214);
  const std::string shapes[] = {
      "K,V\r\n", "KEY,VALUE\r\n", "KEY:VALUE\r\n", ",X\r\n", "K:\r\n", "AB,\r\n", "LONGKEY\r\n", "\r\n", "\n", "A\r\n",
      "AB,\0X\r\n"s, "AB\0,X\r\n"s, "A,B,C,D\r\n", "AB,X\rY\r\n", "Message\r\n",
  };
  for (int round = 0; round < 400; ++round) {
    std::string input;
    for (int line = random() % 12; line > 0; --line) {
      std::string shape = shapes[random() % std::size(shapes)];
      // Stretched at a random place to well past the block.
      shape.insert(random() % shape.size(), std::string(random() % 3 == 0 ? random() % 400 : 0, "xy,:"[random() % 4]));
      input += shape;
    }
    if (random() % 3 == 0 && !input.empty()) input.pop_back();  // no line end at the end
    for (const auto& [type, name] : testing::kFileTypes) {
      const std::string want = testing::referenceConversion(type, input);
      for (std::size_t block : {1, 2, 7, 64, 100}) {
        const testing::Feeding feeding{1 + random() % 150, block, nullptr, random() % 2 == 0};
        EXPECT_EQ("", testing::firstDifference(want, testing::convertFed(type, input, feeding)))
            << name << " block " << block << " read " << feeding.readSize << " input: " << input;
      }
    }
  }
}

// What a line longer than the block needs kept until its output can be written (a WTW pair's
// first line, a ZTP key) comes back in pieces no longer than a chunk: no step writes a whole line.
TEST(Conversion, ALongLineHeldIsWrittenInPiecesAndEveryStepConvertsAPieceAtMost) {
  const std::string line(3 * HeldBytes::kLargestChunk + 5, 'x');
  const std::pair<FileType, std::string> cases[] = {
      {FileType::Wtw, line + "\r\nSECOND\r\n"},
      {FileType::Ztp, "M\r\n" + line + ",VALUE\r\n"},
      {FileType::Csv, line + ",VALUE\r\n"},
      {FileType::Typ, "KEY:" + line + "\r\n"},
  };
  for (const auto& [type, input] : cases) {
    constexpr std::size_t kBlock = 64 * 1024;
    Conversion conversion(Conversion::OfType{testing::typeNameOf(type)}, {.blockSize = kBlock});
    std::string output;
    std::size_t longest = 0;
    std::string_view left = input;
    while (conversion.step() != Conversion::Step::Finished) {
      if (conversion.step() == Conversion::Step::WriteOutput) {
        longest = std::max(longest, conversion.output().size());
        output += conversion.output();
        conversion.outputWritten(true);
        continue;
      }
      ASSERT_EQ(Conversion::Step::ReadInput, conversion.step());
      if (left.empty()) {
        conversion.inputEnded();
        continue;
      }
      const std::span<char> space = conversion.readSpace(kBlock);
      const std::size_t n = std::min(space.size(), left.size());
      std::memcpy(space.data(), left.data(), n);
      left.remove_prefix(n);
      conversion.inputRead(n);
    }
    EXPECT_EQ("", testing::firstDifference(testing::referenceConversion(type, input), output)) << testing::typeNameOf(type);
    EXPECT_LE(longest, HeldBytes::kLargestChunk) << testing::typeNameOf(type);
  }
}

TEST(Conversion, ALineLongerThanTheCallerAllowsFailsTheConversion) {
  const std::string line100 = "AB," + std::string(96, 'v') + "\r";  // 100 bytes before its LF
  struct Case {
    std::string input;
    std::uint64_t longest;
    std::string want;
  };
  const Case cases[] = {
      {line100 + "\n" + line100 + "\n", 100, "done"},
      {line100 + "x\nAB,C\r\n", 100, "line-too-long \"LINE TOO LONG\""},
      {line100 + "x", 100, "line-too-long \"LINE TOO LONG\""},  // the last line too
      {line100 + "x\n", 0, "done"},                            // no limit
      {std::string(1000, 'x'), 999, "line-too-long \"LINE TOO LONG\""},
      {std::string(1000, 'x'), 1000, "done"},
  };
  for (const Case& c : cases) {
    Conversion conversion(Conversion::OfType{"csv"}, {.blockSize = 64 * 1024, .longestLine = c.longest});
    std::string output;
    const std::string steps = run(conversion, c.input, {.readSize = 40}, &output);
    EXPECT_EQ(c.want, steps.substr(steps.find(' ') + 1)) << c.longest;
    if (c.want == "done") {
      EXPECT_EQ(testing::referenceConversion(FileType::Csv, c.input), output);
    }
  }
  Conversion named(Conversion::OfFile{"big.wtw"}, {.longestLine = 10});
  EXPECT_EQ("ORCR line-too-long \"LINE TOO LONG: big.wtw\"", run(named, std::string(40, 'x'), {.readSize = 40}));
}

}  // namespace
}  // namespace stpconv
