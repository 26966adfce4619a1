#include "convert/file_type.h"

namespace stpconv {
namespace {

// Upper-cases as the C locale does: only a-z change, whatever the user's locale.
char toUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsUpperCased(std::string_view extension, std::string_view upper) {
  if (extension.size() != upper.size()) return false;
  for (std::size_t i = 0; i < upper.size(); ++i) {
    if (toUpperAscii(extension[i]) != upper[i]) return false;
  }
  return true;
}

std::optional<FileType> typeOfExtension(std::string_view extension) {
  for (const TypeExtension& known : kTypeExtensions) {
    if (equalsUpperCased(extension, known.extension)) return known.type;
  }
  return std::nullopt;
}

}  // namespace

FileTypeDetection detectFileType(std::string_view inputFileName) {
  const std::size_t dot = inputFileName.rfind(kExtensionSeparator);
  if (dot == std::string_view::npos) return {};
  // remove_prefix, not substr: nothing here may throw, or bring the runtime that throws.
  std::string_view extension = inputFileName;
  extension.remove_prefix(dot + 1);
  return detectTypeNamed(extension);
}

FileTypeDetection detectTypeNamed(std::string_view extension) {
  FileTypeDetection detection;
  detection.extensionLength = extension.size() + 1;
  detection.type = typeOfExtension(extension);
  for (const char c : extension) {
    if (!detection.extension.append(toUpperAscii(c))) break;
  }
  return detection;
}

}  // namespace stpconv
