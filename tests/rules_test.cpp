// The four formats, from input file bytes to output bytes. Every row is
// checked against the plain reference conversion and run through the
// program's own loop, as a whole file cut into many sizes of reads and
// blocks, and among other lines, where the fast path converts it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conversion_check.h"
#include "test_inputs.h"

namespace stpconv {
namespace {

using testing::convertInPieces;
using testing::expectConversions;
using testing::referenceConversion;
using namespace std::string_literals;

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
      {"AB,C\0D\r\nEF,GH\r\n"s, "AB\t\r\nEF\tGH\r\n"},  // text ends at the NUL: C is the dropped last character
      {"AB\0,CD\r\nEF,GH\r\n"s, "EF\tGH\r\n"},          // and a comma after it splits nothing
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
      {"M\0X\r\nAB,C\0D\r\nEF\0,GH\r\nIJ,KL\r\n"s,  // a line's text ends at its first NUL
       "EVENT MESSAGE=\"\"\r\n\tAB\r\nKL\tIJ\r\n"},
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
      {"A1\r\nB\0C\r\nD1\r\nE1\r\n"s, "\tA1\r\nE1\tD1\r\n"},  // a second line's text ends at its NUL
      {"\0X\r\nY1\r\nZ1\r\n"s, "Z1\tY1\r\n"},                // a NUL first leaves no body to open a pair
  });
}

// Fields are copied in pieces whose size depends on their length: every
// format with keys and values, and WTW with lines, of every length around
// where one way of copying gives way to the next.
TEST(Conversion, FieldsOfEveryLengthAroundTheCopySizesMoveWhole) {
  struct Lengths {
    std::vector<std::size_t> keys, values;
  };
  const Lengths rows[] = {
      {{2, 31, 32, 33, 63, 64, 65, 127, 128, 129}, {0, 1, 2, 31, 32, 33, 63, 64, 65, 127, 128, 129}},
      {{4095, 4096, 4097}, {0, 64, 65}},  // a first field held apart, or rotated
      {{2, 64, 65}, {4095, 4096, 4097}},
  };
  for (const Lengths& row : rows) {
    for (const std::size_t keyLength : row.keys) {
      for (const std::size_t valueLength : row.values) {
        const std::string key(keyLength, 'k'), value(valueLength, 'v');
        const std::string line = key + "," + value;
        expectConversions(FileType::Csv, {{line + "\r\n", key + "\t" + value + "\r\n"}});
        expectConversions(FileType::Ztp,
                          {{"M\r\n" + line + "\r\n", "EVENT MESSAGE=\"M\"\r\n" + value + "\t" + key + "\r\n"}});
        expectConversions(FileType::Wtw, {{key + "\r\n" + value + "\r\n", value + "\t" + key + "\r\n"}});
      }
    }
  }
}

// Random input, many lines to a batch and thousands to a file, so that the
// fast paths meet every shape the tables name and more, across the rounds in
// which they gather line ends: they must give the reference's bytes wherever
// reads and blocks cut them.
TEST(Conversion, RandomInputsGiveTheReferenceBytesOnEveryPath) {
  std::mt19937 random(20261212);
  for (int round = 0; round < 60; ++round) {
    const std::string input = testing::randomInput(random, 60000);
    for (const auto& [type, name] : testing::kFileTypes) {
      const std::string want = referenceConversion(type, input);
      for (const FastPath* fastPath : runnableFastPaths()) {
        for (const std::size_t read : {std::size_t{7}, std::size_t{4096}, input.size()}) {
          // Small reads through small blocks, which many lines outgrow, letting go of the block
          // between reads; larger ones through blocks of every size.
          const bool small = read == 7;
          const testing::Feeding feeding{read, 1 + random() % (small ? 300 : 70000), fastPath, small};
          EXPECT_EQ("", testing::firstDifference(want, testing::convertFed(type, input, feeding)))
              << fastPath->name << " " << name << " round " << round << " block " << feeding.blockSize;
        }
      }
    }
  }
}

// Line ends at every offset around the end of the first block read: the
// first batch ends, a line is carried over, or the line comes in parts.
TEST(Conversion, AFirstLineOfAnyLengthAroundTheBlockSizeConvertsExactly) {
  constexpr std::size_t kBlock = BatchStream::kBlockSize;
  for (std::size_t length = kBlock - 20; length <= kBlock + 20; ++length) {
    const std::string input = "AB," + std::string(length - 4, 'x') + "\r\nCD,1\r\nEF,2\r\nGH";
    for (const auto& [type, name] : testing::kFileTypes) {
      const std::string want = referenceConversion(type, input);
      for (const FastPath* fastPath : runnableFastPaths()) {
        EXPECT_EQ("", testing::firstDifference(want, convertInPieces(type, input, input.size(), kBlock, *fastPath)))
            << fastPath->name << " " << name << " first line of " << length << " bytes";
      }
    }
  }
}

}  // namespace
}  // namespace stpconv
