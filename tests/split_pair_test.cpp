#include "convert/split_pair.h"

#include <gtest/gtest.h>

#include <string>

#include "conversion_check.h"

namespace stpconv {
namespace {

struct Case {
  std::string_view line, want;  // want: "key|value", "-" for no pair
};

std::string pairOf(std::string_view line, char separator) {
  const auto p = splitPair(line, separator);
  return p ? std::string(p->key) + "|" + std::string(p->value) : "-";
}

// The split the table expects, as the TYP or CSV rule writes it: the fast
// path decides on pairs without splitPair, and must decide the same.
std::string outputOf(std::string_view want) {
  const std::size_t bar = want.find('|');
  if (bar == std::string_view::npos) return "";
  return std::string(want.substr(0, bar)) + "\t" + std::string(want.substr(bar + 1)) + "\r\n";
}

void expectSplits(char separator, std::initializer_list<Case> cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, pairOf(c.line, separator)) << c.line;
    // In a file, the line ends with an LF: the split is the same.
    testing::expectConversion(separator == ':' ? FileType::Typ : FileType::Csv,
                              {std::string(c.line) + "\n", outputOf(c.want)});
  }
}

TEST(SplitPair, FirstSeparatorDecidesAndLastCharacterIsDropped) {
  expectSplits(':', {
      {"AB:CD\r", "AB|CD"},
      {"KEY:A:B\r", "KEY|A:B"},  // later separators stay in the value
      {"AB:\r", "AB|"},          // separator second-to-last: empty value
      {"AB:XY", "AB|X"},         // no CR: a real character is dropped
      {"AB:X\r\r", "AB|X\r"},    // only the last character goes
      {"ABC:", "-"},             // separator is the last character
      {"A:BC\r", "-"},           // one character before it
      {":AB:CD\r", "-"},         // first one at index 0; the later one is not tried
      {"ABCD\r", "-"},
      {"\r", "-"},
      {"", "-"},
      {"A B:\t\"x\r", "A B|\t\"x"},  // nothing is trimmed
      {"\xE9\xFF:\x80\x1A\r", "\xE9\xFF|\x80\x1A"},
  });
}

TEST(SplitPair, OnlyTheGivenSeparatorCounts) {
  expectSplits(':', {{"AB,XY\r", "-"}});
  expectSplits(',', {{"AB:X,YZ", "AB:X|Y"}});
}

}  // namespace
}  // namespace stpconv
