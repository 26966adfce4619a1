// How names cross between the program (UTF-8) and Windows (UTF-16).
#include <gtest/gtest.h>

#include "run/platform.h"
#include "run/windows/long_paths.h"
#include "run/windows/utf.h"
#include "text/utf8.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace stpconv::platform {
namespace {

// The results as plain strings: nothing, or "(failed)", when a call reports failure.
std::optional<std::wstring> wideOf(std::string_view utf8) {
  WideString wide;
  if (!wideFromUtf8(utf8, wide)) return std::nullopt;
  return std::wstring(wide.view());
}

std::string utf8Of(std::wstring_view wide) {
  ByteString utf8;
  return utf8FromWide(wide, utf8) ? std::string(utf8.view()) : "(failed)";
}

std::wstring longFormOf(std::wstring_view fullPath) {
  WideString out;
  return longPathForm(fullPath, out) ? std::wstring(out.view()) : L"(failed)";
}

std::wstring systemPathOf(std::wstring_view name) {
  WideString out;
  return systemPath(name, out) ? std::wstring(out.view()) : L"(failed)";
}

TEST(WindowsNames, EveryNameRoundTripsThroughUtf8) {
  const std::wstring names[] = {
      L"data.csv", L"Z\u00e4hler_\u6e29\u5ea6.csv", L"\u03b1\u03b2\u03b3.CSV", L"\u0421\u0447\u0451\u0442.typ",
      L"\U0001F4C8 chart.wtw",  // a character past U+FFFF: a surrogate pair
      L"lone\xD800surrogate.csv", L"\xDC00", L"end\xDBFF",  // Windows allows these in names
      L"",
  };
  for (const std::wstring& name : names) {
    const std::optional<std::wstring> back = wideOf(utf8Of(name));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(name, *back);
  }
  EXPECT_EQ("Z\xC3\xA4hler_\xE6\xB8\xA9\xE5\xBA\xA6.csv", utf8Of(L"Z\u00e4hler_\u6e29\u5ea6.csv"));
  EXPECT_EQ("\xF0\x9F\x93\x88", utf8Of(L"\U0001F4C8"));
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
  for (const auto& c : cases) EXPECT_EQ(c.utf8, isUtf8(c.bytes)) << c.bytes;
  EXPECT_FALSE(wideOf("caf\xE9.csv").has_value());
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
  for (const auto& c : cases) EXPECT_EQ(c.want, longFormOf(c.fullPath));
}

// Names long enough to need the prefixed form, resolved by the system: a
// drive-relative name lands on its own drive, whatever drive the current
// folder is on, and a root-relative one on the current folder's drive.
TEST(WindowsNames, LongNamesAreResolvedByTheSystemBeforeThePrefixGoesOn) {
  const std::wstring longName(300, L'x');
  wchar_t current[MAX_PATH];
  ASSERT_NE(0u, ::GetCurrentDirectoryW(MAX_PATH, current));
  ASSERT_TRUE(::SetCurrentDirectoryW(L"Z:\\tmp"));
  const std::wstring driveRelative = systemPathOf(L"C:" + longName);
  const std::wstring rootRelative = systemPathOf(L"\\" + longName);
  const std::wstring relative = systemPathOf(L"sub\\..\\" + longName);
  ASSERT_TRUE(::SetCurrentDirectoryW(current));
  EXPECT_TRUE(driveRelative.starts_with(L"\\\\?\\C:\\")) << "drive-relative";
  EXPECT_TRUE(driveRelative.ends_with(L"\\" + longName)) << "drive-relative";
  EXPECT_EQ(L"\\\\?\\Z:\\" + longName, rootRelative);
  EXPECT_EQ(L"\\\\?\\Z:\\tmp\\" + longName, relative);
  EXPECT_EQ(L"short.csv", systemPathOf(L"short.csv"));  // under the limit, a name stays as it is
}

// A share to make the current folder: under wine, a share is a folder of
// the prefix (dosdevices/unc/SERVER/SHARE), made here through drive Z:; on
// Windows, the system drive's administrative share. Empty when there is none.
std::wstring shareForTheTest() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr || ::GetProcAddress(ntdll, "wine_get_version") == nullptr) return L"\\\\localhost\\C$";
  std::wstring prefix;
  if (const wchar_t* set = ::_wgetenv(L"WINEPREFIX"); set != nullptr && *set != L'\0') {
    prefix = set;
  } else if (const wchar_t* home = ::_wgetenv(L"HOME"); home != nullptr) {
    prefix = std::wstring(home) + L"/.wine";
  } else {
    return {};
  }
  std::wstring folder = L"Z:" + prefix;
  for (const wchar_t* part : {L"dosdevices", L"unc", L"stpconv-test", L"share"}) {
    folder += L"\\";
    folder += part;
    if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return L"\\\\stpconv-test\\share";
}

// With a network folder current, as when the program starts from one, a
// long name resolves on the share, and the long form names the share's file.
TEST(WindowsNames, LongNamesResolveOnAUncCurrentFolder) {
  const std::wstring share = shareForTheTest();
  const std::wstring top = share + L"\\top-" + std::to_wstring(::GetCurrentProcessId());
  const std::wstring longLongForm = L"\\\\?\\UNC\\" + top.substr(2) + L"\\" + std::wstring(150, L'd');
  if (share.empty() || (!::CreateDirectoryW(top.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)) {
    GTEST_SKIP() << "no share to make the current folder";
  }
  ASSERT_TRUE(::CreateDirectoryW(longLongForm.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
  const std::wstring fileName = std::wstring(150, L'f') + L".csv";
  const HANDLE file = ::CreateFileW((longLongForm + L"\\" + fileName).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  ::CloseHandle(file);

  wchar_t current[MAX_PATH];
  ASSERT_NE(0u, ::GetCurrentDirectoryW(MAX_PATH, current));
  ASSERT_TRUE(::SetCurrentDirectoryW(top.c_str()));
  const std::wstring longName(300, L'x');
  const std::wstring rootRelative = systemPathOf(L"\\" + longName);
  const std::wstring relative = systemPathOf(L"sub\\..\\" + longName);
  const std::string relativeFile = std::string(150, 'd') + "\\" + std::string(150, 'f') + ".csv";
  const int fd = openForReading(relativeFile);
  ASSERT_TRUE(::SetCurrentDirectoryW(current));
  EXPECT_EQ(L"\\\\?\\UNC\\" + share.substr(2) + L"\\" + longName, rootRelative);
  EXPECT_EQ(L"\\\\?\\UNC\\" + top.substr(2) + L"\\" + longName, relative);
  EXPECT_GE(fd, 0) << "a file of a long relative name on the share";
  if (fd >= 0) {
    EXPECT_TRUE(closeFile(fd));
  }
}

// Linux refuses a name of PATH_MAX bytes or more before any call; so does
// Windows one longer than any path, and the system's own form of a name
// grows fallibly.
TEST(WindowsNames, ANameTooLongToHoldIsRefusedNotAborted) {
  errno = 0;
  EXPECT_EQ(-1, openForReading(std::string(3 * 32767 + 1, 'n')));
  EXPECT_EQ(ENAMETOOLONG, errno);
  EXPECT_EQ(L"(failed)", systemPathOf(std::wstring(40000, L'n')));
  WideString wide;
  ASSERT_TRUE(wide.assign(L"kept"));
  EXPECT_FALSE(wide.resizeForFilling(SIZE_MAX / 16)) << "no memory holds this";
  EXPECT_EQ(L"kept", wide.view());
}

}  // namespace
}  // namespace stpconv::platform
