// Whether two names or descriptors lead to one file: the volume and the file's index on it.
#include <windows.h>

#include "run/platform.h"
#include "run/windows/files.h"
#include "run/windows/long_paths.h"

namespace stpconv::platform {
namespace {

// An index is unique only within its volume, so all three numbers must match.
struct FileIdentity {
  DWORD volume = 0, indexHigh = 0, indexLow = 0;
  bool operator==(const FileIdentity&) const = default;
};

// On failure `identity` is left as it was. An invalid handle is refused here, so the result of a
// failed open can be passed straight in.
bool identify(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &info)) return false;
  identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

bool identify(int fd, FileIdentity& identity) { return identify(handleOf(fd), identity); }

}  // namespace

bool isSameFile(std::string_view name, int fd) {
  WideString wide;
  if (!systemName(name, wide)) return false;
  // Access 0 asks for no right to the contents, so a file that cannot be read can still be
  // identified; the backup flag lets folders open too. The handle stays open until both identities
  // are compared.
  const HANDLE named = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  FileIdentity a, b;
  const bool same = identify(named, a) && identify(fd, b) && a == b;
  if (named != INVALID_HANDLE_VALUE) ::CloseHandle(named);
  return same;
}

bool isSameRegularFile(int fdA, int fdB) {
  if (handleOf(fdA) == INVALID_HANDLE_VALUE || ::GetFileType(handleOf(fdA)) != FILE_TYPE_DISK) return false;
  FileIdentity a, b;
  return identify(fdA, a) && identify(fdB, b) && a == b;
}

}  // namespace stpconv::platform
