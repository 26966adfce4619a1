#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace stpconv {
namespace {

// What a name must be for Node to pass it on unchanged: text decoded and encoded again gives back
// exactly these bytes, and no others.
TEST(Utf8, TellsTheBytesThatSurviveDecodingAndEncoding) {
  struct Case {
    std::string bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"", true},
      {"plain.csv", true},
      {"Z\xC3\xA4hler.csv", true},                 // two bytes
      {"\xE6\xB8\xA9\xE5\xBA\xA6.csv", true},      // three
      {"\xF0\x9F\x93\x88.csv", true},              // four, past U+FFFF
      {"\xEF\xBF\xBD", true},                      // U+FFFD itself
      {"\xF4\x8F\xBF\xBF", true},                  // U+10FFFF, the last
      {"caf\xE9.csv", false},                      // Latin-1
      {"\x80", false},                             // a continuation alone
      {"\xC0\x80", false},                         // overlong NUL
      {"\xC1\xBF", false},                         // overlong
      {"\xE0\x80\xAF", false},                     // overlong '/'
      {"\xED\xA0\x80", false},                     // a surrogate
      {"\xF0\x80\x80\xAF", false},                 // overlong
      {"\xF4\x90\x80\x80", false},                 // past U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xE6\xB8", false},                         // cut short at the end
      {"\xE6\xB8x", false},                        // cut short before more
      {"\xFF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.utf8, isUtf8(c.bytes)) << testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace stpconv
