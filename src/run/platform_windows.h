// How names cross between the program, whose names are UTF-8 bytes, and
// Windows, whose names are UTF-16: the pure parts, declared for the tests.
// Every one grows its result fallibly, so that a name too long for memory
// is a failure to report, as on Linux, never an abort.
#pragma once

#include <string_view>

#include "memory/byte_string.h"

namespace stpconv::platform {

/// Names in the system's own form, UTF-16.
using WideString = FallibleString<wchar_t>;

/// Makes `utf8` the UTF-8 form of `wide`. A surrogate without its partner,
/// which Windows allows in a name, becomes the three bytes that
/// `wideFromUtf8` turns back into it, so that every name round-trips. False
/// when no memory can be had; `utf8` then holds the part converted.
[[nodiscard]] bool utf8FromWide(std::wstring_view wide, ByteString& utf8);
/// Makes `wide` the UTF-16 form of `utf8` (with surrogates written as above);
/// false for bytes that are not UTF-8, or when no memory can be had.
[[nodiscard]] bool wideFromUtf8(std::string_view utf8, WideString& wide);
/// True for well-formed UTF-8: no overlong forms, surrogates or values past
/// U+10FFFF.
[[nodiscard]] bool isValidUtf8(std::string_view bytes);
/// Makes `out` the form of a full path that reaches past the classic
/// 260-character limit, behind the prefix that tells the system to take it
/// as it is: C:\d\f becomes \\?\C:\d\f, \\server\share\f becomes
/// \\?\UNC\server\share\f, and a path already in that form stays as it is.
/// False when no memory can be had.
[[nodiscard]] bool longPathForm(std::wstring_view fullPath, WideString& out);
/// Makes `out` a name as the system calls take it: as it is while its full
/// path is short, else the long form of the full path that the system
/// resolves. False for a name longer than any path, and when no memory can
/// be had.
[[nodiscard]] bool systemPath(std::wstring_view name, WideString& out);

}  // namespace stpconv::platform
