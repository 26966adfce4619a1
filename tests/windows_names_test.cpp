// How names cross between the program (UTF-8) and Windows (UTF-16).
#include <gtest/gtest.h>

#include "run/platform_windows.h"

#include <windows.h>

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

TEST(WindowsNames, LongPathsTakeThePrefixedFormOfTheFullPath) {
  struct Case {
    std::wstring_view fullPath, want;
  };
  const Case cases[] = {
      {L"C:\\data\\in.csv", L"\\\\?\\C:\\data\\in.csv"},
      // \top\in.csv, with a current folder on a share: the system resolves it on the share.
      {L"\\\\server\\share\\top\\in.csv", L"\\\\?\\UNC\\server\\share\\top\\in.csv"},
      // C:in.csv, with the current folder on D: the system resolves it in C:'s own current folder.
      {L"C:\\work\\in.csv", L"\\\\?\\C:\\work\\in.csv"},
      {L"\\\\?\\C:\\already\\in.csv", L"\\\\?\\C:\\already\\in.csv"},  // already prefixed
      {L"\\\\.\\COM1", L"\\\\.\\COM1"},                                    // a device
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, longPathForm(c.fullPath));
}

// Names long enough to need the prefixed form, resolved by the system: a
// drive-relative name lands on its own drive, whatever drive the current
// folder is on, and a root-relative one on the current folder's drive.
TEST(WindowsNames, LongNamesAreResolvedByTheSystemBeforeThePrefixGoesOn) {
  const std::wstring longName(300, L'x');
  wchar_t current[MAX_PATH];
  ASSERT_NE(0u, ::GetCurrentDirectoryW(MAX_PATH, current));
  ASSERT_TRUE(::SetCurrentDirectoryW(L"Z:\\tmp"));
  const std::wstring driveRelative = systemPath(L"C:" + longName);
  const std::wstring rootRelative = systemPath(L"\\" + longName);
  const std::wstring relative = systemPath(L"sub\\..\\" + longName);
  ASSERT_TRUE(::SetCurrentDirectoryW(current));
  EXPECT_TRUE(driveRelative.starts_with(L"\\\\?\\C:\\")) << "drive-relative";
  EXPECT_TRUE(driveRelative.ends_with(L"\\" + longName)) << "drive-relative";
  EXPECT_EQ(L"\\\\?\\Z:\\" + longName, rootRelative);
  EXPECT_EQ(L"\\\\?\\Z:\\tmp\\" + longName, relative);
  EXPECT_EQ(L"short.csv", systemPath(L"short.csv"));  // under the limit, a name stays as it is
}

}  // namespace
}  // namespace stpconv::platform
