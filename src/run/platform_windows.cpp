// Windows: the same calls through the C runtime's low-level I/O and the wide
// (UTF-16) system calls. Names are UTF-8 inside the program, so that every
// name Windows can hold survives; they become UTF-16 only here, at the
// system's door. Files are always opened in binary mode; standard output is
// switched to binary so the echo carries the file's exact bytes, and standard
// input keeps the console's text mode, so a typed line arrives with LF as its
// end.
#include "run/platform_windows.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "run/platform.h"

namespace stpconv::platform {
namespace {

// The runtime takes counts as unsigned int; larger requests go in pieces.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

bool isHighSurrogate(unsigned c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(unsigned c) { return c >= 0xDC00 && c <= 0xDFFF; }

void appendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Decodes one sequence at `at`: its value and length, or a length of 0 when
// the bytes are no sequence. Surrogates decode as themselves when
// `surrogatesAllowed`; strict UTF-8 has none.
struct Decoded {
  unsigned code = 0;
  std::size_t length = 0;
};

Decoded decodeUtf8(std::string_view bytes, std::size_t at, bool surrogatesAllowed) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  unsigned code = 0;
  unsigned least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return {};
  }
  if (bytes.size() - at < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {};
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  if (code < least || code > 0x10FFFF) return {};
  if (!surrogatesAllowed && (isHighSurrogate(code) || isLowSurrogate(code))) return {};
  return {code, length};
}

// The name as the system takes it: UTF-16, through the long form when its
// full path is too long for the classic calls. Nothing for a name that can
// name no file (a NUL inside, or bytes that are not UTF-8).
std::optional<std::wstring> systemName(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  std::optional<std::wstring> wide = wideFromUtf8(name);
  if (!wide) return wide;
  return systemPath(*wide);
}

int openWide(const std::wstring& name, int flags, int mode = 0) {
  int fd = -1;
  // Shared like a POSIX file: another program may read or write it meanwhile.
  if (::_wsopen_s(&fd, name.c_str(), flags | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, mode) != 0) return -1;
  return fd;
}

int openName(std::string_view name, int flags, int mode = 0) {
  const std::optional<std::wstring> wide = systemName(name);
  return wide ? openWide(*wide, flags, mode) : -1;
}

struct FileIdentity {
  DWORD volume = 0, indexHigh = 0, indexLow = 0;
  bool operator==(const FileIdentity&) const = default;
};

bool identify(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &info)) return false;
  identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

bool identify(int fd, FileIdentity& identity) { return identify(handleOf(fd), identity); }

bool isConsole(int fd) {
  DWORD mode = 0;
  return ::GetConsoleMode(handleOf(fd), &mode) != 0;
}

// `folder` is empty or ends with a separator.
int createScratchFileIn(const std::wstring& folder) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring scratch =
        folder + L".stpconv-" + std::to_wstring(::_getpid()) + L"-" + std::to_wstring(attempt) + L".tmp";
    // Removed by the system when closed, whatever way the program ends.
    const int fd = openWide(scratch, _O_RDWR | _O_CREAT | _O_EXCL | _O_TEMPORARY, _S_IREAD | _S_IWRITE);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

std::string utf8FromWide(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    unsigned code = static_cast<unsigned>(wide[i]);
    if (isHighSurrogate(code) && i + 1 < wide.size() && isLowSurrogate(static_cast<unsigned>(wide[i + 1]))) {
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<unsigned>(wide[i + 1]) - 0xDC00);
      ++i;
    }
    appendUtf8(out, code);
  }
  return out;
}

std::optional<std::wstring> wideFromUtf8(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const Decoded d = decodeUtf8(utf8, at, true);
    if (d.length == 0) return std::nullopt;
    if (d.code >= 0x10000) {
      out += static_cast<wchar_t>(0xD800 + ((d.code - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((d.code - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(d.code);
    }
    at += d.length;
  }
  return out;
}

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const Decoded d = decodeUtf8(bytes, at, false);
    if (d.length == 0) return false;
    at += d.length;
  }
  return true;
}

std::wstring longPathForm(std::wstring_view fullPath) {
  constexpr std::wstring_view kPrefix = L"\\\\?\\";
  if (fullPath.starts_with(kPrefix) || fullPath.starts_with(L"\\\\.\\")) return std::wstring(fullPath);
  if (fullPath.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + std::wstring(fullPath.substr(2));
  return std::wstring(kPrefix) + std::wstring(fullPath);
}

// The system resolves the name itself, as it would for any call: the current
// folder of the name's drive, a UNC current folder, "." and "..", slashes,
// and the dots and spaces it drops from the end of a name. The prefixed form
// takes every component literally, so it gets the result of all that.
std::wstring systemPath(std::wstring_view name) {
  std::wstring path(name);
  if (path.empty()) return path;
  const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed < MAX_PATH) return path;  // also when the call fails: the system will say so again
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  return longPathForm(full);
}

const std::string_view kConsoleLineEnd = "\r\n";

void prepareProcess() {
  std::fflush(stdout);
  (void)::_setmode(::_fileno(stdout), _O_BINARY);
}

std::vector<std::string> argumentsInUtf8(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(utf8FromWide(argv[i]));
  return arguments;
}

int openForReading(std::string_view name) { return openName(name, _O_RDONLY); }

int createForWriting(std::string_view name) {
  return openName(name, _O_WRONLY | _O_CREAT | _O_TRUNC, _S_IREAD | _S_IWRITE);
}

int openForRewriting(std::string_view name) { return openName(name, _O_WRONLY); }

int createScratchFileBeside(std::string_view name) {
  const std::optional<std::wstring> wide = systemName(name);
  if (!wide) return -1;
  const std::size_t separator = wide->find_last_of(L"/\\");
  return createScratchFileIn(separator == std::wstring::npos ? std::wstring() : wide->substr(0, separator + 1));
}

int createScratchFileInTemporaryFolder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return -1;
  return createScratchFileIn(std::wstring(folder, length));
}

long long readSome(int fd, std::span<char> space) {
  const auto count = static_cast<unsigned>(space.size() < kLargestCall ? space.size() : kLargestCall);
  return ::_read(fd, space.data(), count);
}

// A console is read in UTF-16, so that any name can be typed whatever the
// console's code page, and handed on as UTF-8. A line that begins with
// Ctrl+Z ends the input, as in the runtime's text mode.
long long readConsole(int fd, std::span<char> space) {
  if (!isConsole(fd)) return readSome(fd, space);
  static wchar_t carriedSurrogate = 0;  // the first half of a pair that a read cut
  static std::string pending;           // UTF-8 not yet handed on
  if (pending.empty()) {
    wchar_t typed[1024];
    DWORD count = 0;
    std::size_t start = 0;
    if (carriedSurrogate != 0) typed[start++] = carriedSurrogate, carriedSurrogate = 0;
    if (!::ReadConsoleW(handleOf(fd), typed + start, static_cast<DWORD>(std::size(typed) - start), &count, nullptr)) {
      return -1;
    }
    std::size_t length = start + count;
    if (length == 0 || typed[0] == 0x1A) return 0;
    if (isHighSurrogate(static_cast<unsigned>(typed[length - 1]))) carriedSurrogate = typed[--length];
    pending = utf8FromWide({typed, length});
  }
  const std::size_t n = pending.size() < space.size() ? pending.size() : space.size();
  std::memcpy(space.data(), pending.data(), n);
  pending.erase(0, n);
  return static_cast<long long>(n);
}

// Scripts that pipe a name in the ANSI code page keep working; a name that
// is UTF-8 is taken as it is.
bool nameFromTypedWord(ByteString& word) {
  if (isConsole(kStandardInput) || isValidUtf8(word.view())) return true;
  const int length = ::MultiByteToWideChar(CP_ACP, 0, word.c_str(), static_cast<int>(word.size()), nullptr, 0);
  if (length <= 0) return true;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, word.c_str(), static_cast<int>(word.size()), wide.data(), length);
  return word.assign(utf8FromWide(wide));
}

bool writeNameToConsole(int fd, std::string_view name) {
  if (!isConsole(fd)) return false;
  const std::optional<std::wstring> wide = wideFromUtf8(name);
  if (!wide) return false;
  std::wstring_view text = *wide;
  while (!text.empty()) {
    DWORD written = 0;
    const auto count = static_cast<DWORD>(text.size() < 8192 ? text.size() : 8192);
    if (!::WriteConsoleW(handleOf(fd), text.data(), count, &written, nullptr) || written == 0) break;
    text.remove_prefix(written);
  }
  return true;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto count = static_cast<unsigned>(bytes.size() < kLargestCall ? bytes.size() : kLargestCall);
    const int n = ::_write(fd, bytes.data(), count);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool rewindAndEmpty(int from, int to) {
  return ::_lseeki64(from, 0, SEEK_SET) == 0 && ::_chsize_s(to, 0) == 0 && ::_lseeki64(to, 0, SEEK_SET) == 0;
}

bool closeFile(int fd) { return ::_close(fd) == 0; }

bool isSameFile(std::string_view name, int fd) {
  const std::optional<std::wstring> wide = systemName(name);
  if (!wide) return false;
  const HANDLE named = ::CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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
