// Names as the Windows system calls take them: UTF-16, and past the classic 260-character limit
// in the long form of the full path.
#pragma once

#include <cstddef>
#include <string_view>

#include "run/windows/utf.h"

namespace stpconv::platform {

/// The longest name the system takes, in UTF-16 units, behind the \\?\ prefix:
/// a longer one names no file, as a name of PATH_MAX bytes or more on Linux.
inline constexpr std::size_t kLongestName = 32767;

/// Makes `out` the form of a full path that reaches past the classic
/// 260-character limit, behind the prefix that tells the system to take it
/// as it is: C:\d\f becomes \\?\C:\d\f, \\server\share\f becomes
/// \\?\UNC\server\share\f, and a path already in that form stays as it is.
/// False when no memory can be had.
[[nodiscard]] bool longPathForm(std::wstring_view fullPath, WideString& out);
/// Makes `out` a name as the system calls take it: as it is while its full
/// path is short, else the long form of the full path that the system
/// resolves. False for a name longer than any path, and when no memory can
/// be had: errno says which.
[[nodiscard]] bool systemPath(std::wstring_view name, WideString& out);
/// Makes `out` the name as the system takes it: UTF-16, through the long form
/// when its full path is too long for the classic calls. False for a name
/// that can name no file (a NUL inside, bytes that are not UTF-8, longer than
/// any path), and for one that cannot be held: errno says which.
[[nodiscard]] bool systemName(std::string_view name, WideString& out);

}  // namespace stpconv::platform
