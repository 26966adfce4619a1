// The four formats, from input file bytes to output bytes. Every table is
// checked against the plain reference conversion, and run through the
// program's own loop cut into many sizes of reads and blocks: the output must
// not depend on where a read or a block ends.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "reference_conversion.h"
#include "stream_conversion.h"

namespace stpconv {
namespace {

using testing::convertInPieces;
using testing::referenceConversion;
using namespace std::string_literals;

struct Case {
  std::string input, want;
};

// Every fast path this processor runs, each through many cuts of the input.
void expectConversions(FileType type, std::initializer_list<Case> cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, referenceConversion(type, c.input)) << "input: " << c.input;
    for (const FastPath* fastPath : runnableFastPaths()) {
      EXPECT_EQ(c.want, convertInPieces(type, c.input, c.input.size() + 1, c.input.size() + 1, *fastPath))
          << fastPath->name << " input: " << c.input;
      for (std::size_t read : {1, 2, 3, 5, 8, 64}) {
        for (std::size_t block : {1, 3, 16, 64}) {  // a pair or the first line may end a batch
          EXPECT_EQ(c.want, convertInPieces(type, c.input, read, block, *fastPath))
              << fastPath->name << " read " << read << " block " << block;
        }
      }
    }
  }
}

TEST(TypConversion, KeyColonValueBecomesKeyTabValue) {
  expectConversions(FileType::Typ, {
      {"NAME:Value\r\n", "NAME\tValue\r\n"},
      {"AB:X:Y\r\n", "AB\tX:Y\r\n"},        // further colons stay in the value
      {"AB:\r\n", "AB\t\r\n"},
      {"AB:XY", "AB\tX\r\n"},              // last line without a line end loses a real byte
      {"AB:X\r\r\n", "AB\tX\r\r\n"},       // only the last character is dropped
      {"K:XY\r\n:AB:XY\r\nAB,XY\r\nABXY\r\n\r\n", ""},
      {"KEY::", "KEY\t\r\n"},
      {"KEY:", ""},
      {"AB:XY\n", "AB\tX\r\n"},            // bare LF line ends lose a byte of every value
      {" A : B \r\n", " A \t B \r\n"},     // spaces stay
      {"", ""},
      {"N1:\xE9\x1A\xFF\r\nN2:v\r\n", "N1\t\xE9\x1A\xFF\r\nN2\tv\r\n"},
      {"AB:C\0D\r\nEF:GH\r\n"s, "AB\t\r\nEF\tGH\r\n"},  // text ends at the NUL: C is the dropped last character
  });
}

TEST(CsvConversion, KeyCommaValueBecomesKeyTabValue) {
  expectConversions(FileType::Csv, {
      {"NAME,Value\r\nID,7\r\n", "NAME\tValue\r\nID\t7\r\n"},  // a header is a line like any other
      {"ID,7,8\r\n", "ID\t7,8\r\n"},
      {"AB,\r\n", "AB\t\r\n"},
      {"AB,XY", "AB\tX\r\n"},
      {"AB,X\r\r\n", "AB\tX\r\r\n"},
      {"1,2,3\r\n,AB,XY\r\nAB:XY\r\nABXY\r\n\r\n", ""},
      {"KEY,,", "KEY\t\r\n"},
      {"KEY,", ""},
      {"\"A,B\",XY\r\n", "\"A\tB\",XY\r\n"},  // no quoting: the first comma splits
      {"", ""},
  });
}

TEST(ZtpConversion, FirstLineIsTheEventMessageThenValueTabKey) {
  expectConversions(FileType::Ztp, {
      {"Pump 3 stopped\r\nTEMP,25\r\nLEVEL,HIGH,2\r\nID,\r\nX,7\r\n,AB,XY\r\nNOTE\r\n",
       "EVENT MESSAGE=\"Pump 3 stopped\"\r\n25\tTEMP\r\nHIGH,2\tLEVEL\r\n\tID\r\n"},
      {"", "EVENT MESSAGE=\"\"\r\n"},               // an empty file still has its first line
      {"\r\n", "EVENT MESSAGE=\"\"\r\n"},
      {"A,B,D\r\n", "EVENT MESSAGE=\"A,B,D\"\r\n"},  // the first line is never split
      {"say \"hi\"\r\n", "EVENT MESSAGE=\"say \"hi\"\"\r\n"},
      {"Hello", "EVENT MESSAGE=\"Hell\"\r\n"},
      {"M\r\nXY,7\r\nAB,", "EVENT MESSAGE=\"M\"\r\n7\tXY\r\n"},
      {"M\r\nKEY,42", "EVENT MESSAGE=\"M\"\r\n4\tKEY\r\n"},
      {"\xE9\r\n\xE8\xE8,\xFF\r\n", "EVENT MESSAGE=\"\xE9\"\r\n\xFF\t\xE8\xE8\r\n"},
  });
}

TEST(WtwConversion, PairsOfLinesBecomeSecondTabFirst) {
  expectConversions(FileType::Wtw, {
      {"ALARM HIGH\r\nTank 4\r\n\r\nRESET\r\n\r\n", "Tank 4\tALARM HIGH\r\n\tRESET\r\n"},
      {"ALPHA\r\nBETA\r\nGAMMA\r\n", "BETA\tALPHA\r\n\tGAMMA\r\n"},  // pairs with the empty last line
      {"ALPHA\r\nBETA\r\nGAMMA", "BETA\tALPHA\r\n"},                // a first line with no partner
      {"ALPHA\r\nBETA", "BET\tALPHA\r\n"},
      {"\r\nX1\r\nY1\r\n", "Y1\tX1\r\n"},                           // a passed-over line shifts the pairing
      {"A1\r\n\r\n\r\nB1\r\nD1\r\n", "\tA1\r\nD1\tB1\r\n"},  // an empty body completes a pair
      {"KEY\r\nA,B:D\r\n", "A,B:D\tKEY\r\n"},                       // the second line is never split
      {"\r\n\n\r\n", ""},
      {"", ""},
      {"\xE9\xE9\r\n\x80\x81\r\n", "\x80\x81\t\xE9\xE9\r\n"},
  });
}

// Random input, many lines to a batch and thousands to a file, so that the
// fast paths meet every shape the tables name and more, across the rounds in
// which they gather line ends: they must give the reference's bytes wherever
// reads and blocks cut them. Half the inputs are random bytes of the few
// values that matter; half are lines shaped like keys and values.
std::string randomInput(std::mt19937& random, bool shapedLines) {
  const std::string bytes = "ab,:\r\n\n\n\xE9\t\"";
  std::string input;
  const std::size_t size = 1 + random() % 60000;
  while (input.size() < size) {
    if (!shapedLines) {
      input += bytes[random() % bytes.size()];
      continue;
    }
    input.append(random() % 6, 'k');
    input += ",:"[random() % 2];
    input.append(random() % (random() % 8 == 0 ? 300 : 40), 'v');
    input += random() % 8 == 0 ? "\n" : "\r\n";
  }
  if (random() % 4 == 0) input[random() % input.size()] = '\0';
  return input;
}

TEST(Conversion, RandomInputsGiveTheReferenceBytesOnEveryPath) {
  std::mt19937 random(20261212);
  for (int round = 0; round < 60; ++round) {
    const std::string input = randomInput(random, round % 2 == 1);
    for (const FileType type : {FileType::Ztp, FileType::Wtw, FileType::Typ, FileType::Csv}) {
      const std::string want = referenceConversion(type, input);
      for (const FastPath* fastPath : runnableFastPaths()) {
        for (const std::size_t read : {std::size_t{7}, std::size_t{4096}, input.size()}) {
          EXPECT_EQ(want, convertInPieces(type, input, read, 1 + random() % 70000, *fastPath))
              << fastPath->name << " type " << static_cast<int>(type) << " round " << round;
        }
      }
    }
  }
}

}  // namespace
}  // namespace stpconv
