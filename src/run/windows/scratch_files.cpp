// Scratch files: where the output goes while the input is still being read from the same file.
#include <fcntl.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <iterator>

#include "run/platform.h"
#include "run/windows/files.h"
#include "run/windows/long_paths.h"

namespace stpconv::platform {
namespace {

// A number's decimal digits, for names made up here.
bool appendNumber(WideString& out, unsigned number) {
  wchar_t digits[16];
  std::size_t first = std::size(digits);
  do {
    digits[--first] = static_cast<wchar_t>(L'0' + number % 10);
    number /= 10;
  } while (number != 0);
  return out.append(std::wstring_view(digits + first, std::size(digits) - first));
}

// `folder` is empty or ends with a separator.
int createScratchFileIn(std::wstring_view folder) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    WideString scratch;
    if (!scratch.assign(folder) || !scratch.append(L".stpconv-") ||
        !appendNumber(scratch, static_cast<unsigned>(::_getpid())) || !scratch.append(L'-') ||
        !appendNumber(scratch, attempt) || !scratch.append(L".tmp")) {
      return -1;
    }
    // Removed by the system when closed, whatever way the program ends.
    const int fd = openWide(scratch.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_TEMPORARY, _S_IREAD | _S_IWRITE);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

int createScratchFileBeside(std::string_view name) {
  WideString wide;
  if (!systemName(name, wide)) return -1;
  const std::size_t separator = wide.view().find_last_of(L"/\\");
  return createScratchFileIn(separator == std::wstring_view::npos ? std::wstring_view()
                                                                  : wide.view().substr(0, separator + 1));
}

int createScratchFileInTemporaryFolder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return -1;
  return createScratchFileIn(std::wstring_view(folder, length));
}

}  // namespace stpconv::platform
