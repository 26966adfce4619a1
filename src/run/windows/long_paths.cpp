#include "run/windows/long_paths.h"

#include <windows.h>

#include <cerrno>

namespace stpconv::platform {

bool longPathForm(std::wstring_view fullPath, WideString& out) {
  constexpr std::wstring_view kPrefix = L"\\\\?\\";
  if (fullPath.starts_with(kPrefix) || fullPath.starts_with(L"\\\\.\\")) return out.assign(fullPath);
  if (fullPath.starts_with(L"\\\\")) {
    fullPath.remove_prefix(2);
    return out.assign(L"\\\\?\\UNC\\") && out.append(fullPath);
  }
  return out.assign(kPrefix) && out.append(fullPath);
}

// The system resolves the name itself, as it would for any call: the current
// folder of the name's drive, a UNC current folder, "." and "..", slashes,
// and the dots and spaces it drops from the end of a name. The prefixed form
// takes every component literally, so it gets the result of all that.
bool systemPath(std::wstring_view name, WideString& out) {
  if (name.size() > kLongestName) {
    errno = ENAMETOOLONG;
    return false;
  }
  WideString path;
  if (!path.assign(name)) {
    errno = ENOMEM;
    return false;
  }
  const DWORD needed = name.empty() ? 0 : ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  // Also when the call fails: the system will say so again.
  if (needed < MAX_PATH) return out.assign(name) || (errno = ENOMEM, false);
  WideString full;
  if (!full.resizeForFilling(needed)) {
    errno = ENOMEM;
    return false;
  }
  const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return out.assign(name) || (errno = ENOMEM, false);
  if (longPathForm(full.view().substr(0, length), out)) return true;
  errno = ENOMEM;
  return false;
}

bool systemName(std::string_view name, WideString& out) {
  // Every UTF-16 unit takes at least one byte of UTF-8 and at most three, so
  // a name of more bytes than this is longer than any path: it is never held.
  if (name.size() > 3 * kLongestName) {
    errno = ENAMETOOLONG;
    return false;
  }
  WideString wide;
  if (name.find('\0') != std::string_view::npos) {
    errno = ENOENT;
    return false;
  }
  if (!wideFromUtf8(name, wide)) {
    if (errno != ENOMEM) errno = ENOENT;
    return false;
  }
  return systemPath(wide.view(), out);
}

}  // namespace stpconv::platform
