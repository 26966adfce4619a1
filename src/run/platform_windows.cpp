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

#include "run/platform.h"

namespace stpconv::platform {
namespace {

// The runtime takes counts as unsigned int; larger requests go in pieces.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

bool isHighSurrogate(unsigned c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(unsigned c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The longest name the system takes, in UTF-16 units, behind the \\?\ prefix:
// a longer one names no file, as a name of PATH_MAX bytes or more on Linux.
constexpr std::size_t kLongestName = 32767;

bool appendUtf8(ByteString& out, unsigned code) {
  char bytes[4];
  std::size_t length = 0;
  if (code < 0x80) {
    bytes[length++] = static_cast<char>(code);
  } else if (code < 0x800) {
    bytes[length++] = static_cast<char>(0xC0 | (code >> 6));
    bytes[length++] = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    bytes[length++] = static_cast<char>(0xE0 | (code >> 12));
    bytes[length++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes[length++] = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    bytes[length++] = static_cast<char>(0xF0 | (code >> 18));
    bytes[length++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    bytes[length++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes[length++] = static_cast<char>(0x80 | (code & 0x3F));
  }
  return out.append(std::string_view(bytes, length));
}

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

// Makes `out` the name as the system takes it: UTF-16, through the long form
// when its full path is too long for the classic calls. False for a name
// that can name no file (a NUL inside, bytes that are not UTF-8, longer than
// any path), and for one that cannot be held: errno says which.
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

int openWide(const wchar_t* name, int flags, int mode = 0) {
  int fd = -1;
  // Shared like a POSIX file: another program may read or write it meanwhile.
  if (::_wsopen_s(&fd, name, flags | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, mode) != 0) return -1;
  return fd;
}

int openName(std::string_view name, int flags, int mode = 0) {
  WideString wide;
  return systemName(name, wide) ? openWide(wide.c_str(), flags, mode) : -1;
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

// What was read from the console and not yet handed on, from one read to
// the next (the run reads one console).
struct TypedText {
  wchar_t carriedSurrogate = 0;  // the first half of a pair that a read cut
  ByteString pending;            // UTF-8, handed on up to `handedOn`
  std::size_t handedOn = 0;
};
TypedText typedText;

bool identify(int fd, FileIdentity& identity) { return identify(handleOf(fd), identity); }

bool isConsole(int fd) {
  DWORD mode = 0;
  return ::GetConsoleMode(handleOf(fd), &mode) != 0;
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

bool utf8FromWide(std::wstring_view wide, ByteString& utf8) {
  if (!utf8.assign({})) return false;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    unsigned code = static_cast<unsigned>(wide[i]);
    if (isHighSurrogate(code) && i + 1 < wide.size() && isLowSurrogate(static_cast<unsigned>(wide[i + 1]))) {
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<unsigned>(wide[i + 1]) - 0xDC00);
      ++i;
    }
    if (!appendUtf8(utf8, code)) return false;
  }
  return true;
}

bool wideFromUtf8(std::string_view utf8, WideString& wide) {
  if (!wide.assign({})) {
    errno = ENOMEM;
    return false;
  }
  for (std::size_t at = 0; at < utf8.size();) {
    const Decoded d = decodeUtf8(utf8, at, true);
    if (d.length == 0) {
      errno = EILSEQ;
      return false;
    }
    const bool held = d.code >= 0x10000 ? wide.append(static_cast<wchar_t>(0xD800 + ((d.code - 0x10000) >> 10))) &&
                                              wide.append(static_cast<wchar_t>(0xDC00 + ((d.code - 0x10000) & 0x3FF)))
                                        : wide.append(static_cast<wchar_t>(d.code));
    if (!held) {
      errno = ENOMEM;
      return false;
    }
    at += d.length;
  }
  return true;
}

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const Decoded d = decodeUtf8(bytes, at, false);
    if (d.length == 0) return false;
    at += d.length;
  }
  return true;
}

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
  const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.fill(), nullptr);
  if (length == 0 || length >= needed) return out.assign(name) || (errno = ENOMEM, false);
  if (longPathForm(full.view().substr(0, length), out)) return true;
  errno = ENOMEM;
  return false;
}

const std::string_view kConsoleLineEnd = "\r\n";

void prepareProcess() {
  std::fflush(stdout);
  (void)::_setmode(::_fileno(stdout), _O_BINARY);
}

int openForReading(std::string_view name) { return openName(name, _O_RDONLY); }

int createForWriting(std::string_view name) {
  return openName(name, _O_WRONLY | _O_CREAT | _O_TRUNC, _S_IREAD | _S_IWRITE);
}

int openForRewriting(std::string_view name) { return openName(name, _O_WRONLY); }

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

long long readSome(int fd, std::span<char> space) {
  const auto count = static_cast<unsigned>(space.size() < kLargestCall ? space.size() : kLargestCall);
  return ::_read(fd, space.data(), count);
}

// A console is read in UTF-16, so that any name can be typed whatever the
// console's code page, and handed on as UTF-8. A line that begins with
// Ctrl+Z ends the input, as in the runtime's text mode.
long long readConsole(int fd, std::span<char> space) {
  if (!isConsole(fd)) return readSome(fd, space);
  wchar_t& carriedSurrogate = typedText.carriedSurrogate;
  ByteString& pending = typedText.pending;
  std::size_t& handedOn = typedText.handedOn;
  if (handedOn == pending.size()) {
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
    handedOn = 0;
    if (!utf8FromWide({typed, length}, pending)) {
      handedOn = pending.size();
      return -1;  // no memory for what was typed: as a console that cannot be read
    }
  }
  const std::size_t n = std::min(pending.size() - handedOn, space.size());
  std::memcpy(space.data(), pending.view().data() + handedOn, n);
  handedOn += n;
  return static_cast<long long>(n);
}

// Scripts that pipe a name in the ANSI code page keep working; a name that
// is UTF-8 is taken as it is.
bool nameFromTypedWord(ByteString& word) {
  if (isConsole(kStandardInput) || isValidUtf8(word.view())) return true;
  const int length = ::MultiByteToWideChar(CP_ACP, 0, word.c_str(), static_cast<int>(word.size()), nullptr, 0);
  if (length <= 0) return true;
  WideString wide;
  ByteString utf8;
  if (!wide.resizeForFilling(static_cast<std::size_t>(length))) return false;
  ::MultiByteToWideChar(CP_ACP, 0, word.c_str(), static_cast<int>(word.size()), wide.fill(), length);
  return utf8FromWide(wide.view(), utf8) && word.assign(utf8.view());
}

bool writeNameToConsole(int fd, std::string_view name) {
  if (!isConsole(fd)) return false;
  WideString wide;
  if (!wideFromUtf8(name, wide)) return false;
  std::wstring_view text = wide.view();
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
  WideString wide;
  if (!systemName(name, wide)) return false;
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
