// What the Windows files of the platform layer share: descriptors opened by name, and the
// system's handle behind a descriptor.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

namespace stpconv::platform {

/// The runtime takes counts as unsigned int; larger requests go in pieces.
inline constexpr std::size_t kLargestCall = std::size_t{1} << 30;

/// Opens a name in the system's form, always in binary mode; -1 on failure.
[[nodiscard]] int openWide(const wchar_t* name, int flags, int mode = 0);
/// Opens a program's name (UTF-8); -1 on failure, also for a name that names no file.
[[nodiscard]] int openName(std::string_view name, int flags, int mode = 0);
[[nodiscard]] HANDLE handleOf(int fd);

}  // namespace stpconv::platform
