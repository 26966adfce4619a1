// How names cross between the program (UTF-8) and Windows (UTF-16).
#include <gtest/gtest.h>

#include "run/platform_windows.h"

namespace stpconv::platform {
namespace {

TEST(WindowsNames, EveryNameRoundTripsThroughUtf8) {
  const std::wstring names[] = {
      L"data.csv", L"Z\u00e4hler_\u6e29\u5ea6.csv", L"\u03b1\u03b2\u03b3.CSV", L"\u0421\u0447\u0451\u0442.typ",
      L"\U0001F4C8 chart.wtw",  // a character past U+FFFF: a surrogate pair
      L"lone\xD800surrogate.csv", L"\xDC00", L"end\xDBFF",  // Windows allows these in names
      L"",
  };
  for (const std::wstring& name : names) {
    const std::optional<std::wstring> back = wideFromUtf8(utf8FromWide(name));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(name, *back);
  }
  EXPECT_EQ("Z\xC3\xA4hler_\xE6\xB8\xA9\xE5\xBA\xA6.csv", utf8FromWide(L"Z\u00e4hler_\u6e29\u5ea6.csv"));
  EXPECT_EQ("\xF0\x9F\x93\x88", utf8FromWide(L"\U0001F4C8"));
}

TEST(WindowsNames, OnlyWellFormedUtf8IsTakenAsUtf8) {
  struct Case {
    std::string_view bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"plain.csv", true},
      {"caf\xC3\xA9.csv", true},
      {"\xF0\x9F\x93\x88", true},
      {"caf\xE9.csv", false},        // café in the ANSI code page
      {"\xC3", false},               // cut short
      {"\xC0\xAF", false},           // overlong
      {"\xED\xA0\x80", false},       // a surrogate
      {"\xF4\x90\x80\x80", false},   // past U+10FFFF
      {"\x80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.utf8, isValidUtf8(c.bytes)) << c.bytes;
  EXPECT_FALSE(wideFromUtf8("caf\xE9.csv").has_value());
}

TEST(WindowsNames, LongPathsTakeTheFormThatPassesTheClassicLimit) {
  struct Case {
    std::wstring_view name, currentFolder, want;
  };
  const Case cases[] = {
      {L"C:\\data\\in.csv", L"D:\\work", L"\\\\?\\C:\\data\\in.csv"},                   // absolute
      {L"C:/data/old/../in.csv", L"D:\\work", L"\\\\?\\C:\\data\\in.csv"},              // slashes, ".."
      {L"in.csv", L"D:\\work", L"\\\\?\\D:\\work\\in.csv"},                             // relative
      {L"sub\\.\\in.csv", L"D:\\work\\", L"\\\\?\\D:\\work\\sub\\in.csv"},
      {L"..\\in.csv", L"D:\\work\\deep", L"\\\\?\\D:\\work\\in.csv"},
      {L"\\top\\in.csv", L"D:\\work", L"\\\\?\\D:\\top\\in.csv"},                        // from the drive's root
      {L"\\\\?\\C:\\already\\in.csv", L"D:\\work", L"\\\\?\\C:\\already\\in.csv"},      // already prefixed
      {L"\\\\server\\share\\dir\\in.csv", L"D:\\work", L"\\\\?\\UNC\\server\\share\\dir\\in.csv"},  // UNC
      {L"//server/share/in.csv", L"D:\\work", L"\\\\?\\UNC\\server\\share\\in.csv"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, longPathForm(c.name, c.currentFolder));
}

}  // namespace
}  // namespace stpconv::platform
