// Choosing the conversion rule from the input file's name.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "memory/fallible_string.h"

namespace stpconv {

enum class FileType { Ztp = 0, Wtw = 1, Typ = 2, Csv = 3 };

/// The extension that names each type, upper-cased, without its dot; a name's is matched in any
/// letter case.
struct TypeExtension {
  std::string_view extension;
  FileType type;
};
inline constexpr TypeExtension kTypeExtensions[] = {
    {"ZTP", FileType::Ztp}, {"WTW", FileType::Wtw}, {"TYP", FileType::Typ}, {"CSV", FileType::Csv}};

/// What separates the extension from the rest of a name: its last occurrence.
inline constexpr char kExtensionSeparator = '.';

struct FileTypeDetection {
  std::optional<FileType> type;     // none when the extension names no type
  ByteString extension;             // the bytes after the last '.', upper-cased
  std::size_t extensionLength = 0;  // bytes from the last '.' to the end, dot included
};

/// Takes the type from the extension of `inputFileName`, in any letter case.
/// Only the name decides; directory separators are ordinary bytes. Should no
/// memory be had for the upper-cased extension, it holds what could be held.
[[nodiscard]] FileTypeDetection detectFileType(std::string_view inputFileName);

/// Takes the type from `extension` alone, as a name's extension without its dot: for callers
/// that name the type without a file (a dot in it names no type).
[[nodiscard]] FileTypeDetection detectTypeNamed(std::string_view extension);

}  // namespace stpconv
