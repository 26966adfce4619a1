// How names cross between the program, whose names are UTF-8 bytes, and
// Windows, whose names are UTF-16: the pure parts, declared for the tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stpconv::platform {

/// UTF-16 as UTF-8. A surrogate without its partner, which Windows allows in
/// a name, becomes the three bytes that `wideFromUtf8` turns back into it, so
/// that every name round-trips.
[[nodiscard]] std::string utf8FromWide(std::wstring_view wide);
/// UTF-8 (with surrogates written as above) as UTF-16; nothing for bytes
/// that are not.
[[nodiscard]] std::optional<std::wstring> wideFromUtf8(std::string_view utf8);
/// True for well-formed UTF-8: no overlong forms, surrogates or values past
/// U+10FFFF.
[[nodiscard]] bool isValidUtf8(std::string_view bytes);
/// The form of a full path that reaches past the classic 260-character
/// limit, behind the prefix that tells the system to take it as it is:
/// C:\d\f becomes \\?\C:\d\f, \\server\share\f becomes
/// \\?\UNC\server\share\f, and a path already in that form stays as it is.
[[nodiscard]] std::wstring longPathForm(std::wstring_view fullPath);
/// A name as the system calls take it: as it is while its full path is
/// short, else the long form of the full path that the system resolves.
[[nodiscard]] std::wstring systemPath(std::wstring_view name);

}  // namespace stpconv::platform
