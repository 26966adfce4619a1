#include "core/input_notes.h"

#include <algorithm>

namespace stpconv {
namespace {

// `count`, its digits grouped in threes ("12,345"), as the page shows numbers.
bool appendCount(ByteString& text, std::uint64_t count) {
  char digits[32];
  std::size_t size = 0;
  for (std::size_t i = 0;; ++i) {
    if (i != 0 && i % 3 == 0) digits[size++] = ',';
    digits[size++] = static_cast<char>('0' + count % 10);
    count /= 10;
    if (count == 0) break;
  }
  std::reverse(digits, digits + size);
  return text.append(std::string_view(digits, size));
}

// Appends each of `parts` in turn, the count where a part is empty; stops at the first that
// cannot be held.
bool say(ByteString& words, std::uint64_t count, std::initializer_list<std::string_view> parts) {
  for (const std::string_view part : parts) {
    if (!(part.empty() ? appendCount(words, count) : words.append(part))) return false;
  }
  return true;
}

std::string_view wideName(WideEncoding wide) {
  switch (wide) {
    case WideEncoding::Utf16LittleEndian:
      return "UTF-16 (little-endian)";
    case WideEncoding::Utf16BigEndian:
      return "UTF-16 (big-endian)";
    case WideEncoding::Utf32LittleEndian:
      return "UTF-32 (little-endian)";
    case WideEncoding::Utf32BigEndian:
    case WideEncoding::None:
      break;
  }
  return "UTF-32 (big-endian)";
}

}  // namespace

void FileStart::take(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size() && taken_ + i < sizeof head_; ++i) head_[taken_ + i] = bytes[i];
  const std::size_t sampled = taken_ < kSampleBytes ? std::min(bytes.size(), kSampleBytes - taken_) : 0;
  for (std::size_t i = 0; i < sampled; ++i) {
    if (bytes[i] == '\0') ++nulsAt_[(taken_ + i) % 4];
  }
  taken_ += bytes.size();
}

bool FileStart::startsWith(std::string_view mark) const {
  return taken_ >= mark.size() && std::string_view(head_, mark.size()) == mark;
}

bool FileStart::utf8ByteOrderMark() const { return startsWith("\xEF\xBB\xBF"); }

// Of the bytes sampled at this position modulo 4: at least 9 in 10 are NUL, or at most 1 in 10.
bool FileStart::mostlyNul(std::size_t position) const {
  const std::size_t there = (std::min(taken_, kSampleBytes) + 3 - position) / 4;
  return there != 0 && nulsAt_[position] * 10 >= there * 9;
}

bool FileStart::seldomNul(std::size_t position) const {
  const std::size_t there = (std::min(taken_, kSampleBytes) + 3 - position) / 4;
  return nulsAt_[position] * 10 <= there;
}

WideEncoding FileStart::wide(bool& byOrderMark) const {
  using std::string_view_literals::operator""sv;
  byOrderMark = true;
  // UTF-32's marks first: UTF-32 (little-endian)'s begins as UTF-16 (little-endian)'s does.
  if (startsWith("\xFF\xFE\0\0"sv)) return WideEncoding::Utf32LittleEndian;
  if (startsWith("\0\0\xFE\xFF"sv)) return WideEncoding::Utf32BigEndian;
  if (startsWith("\xFF\xFE")) return WideEncoding::Utf16LittleEndian;
  if (startsWith("\xFE\xFF")) return WideEncoding::Utf16BigEndian;
  byOrderMark = false;
  // Text in Latin letters, digits and punctuation, as these files hold: a NUL beside each byte.
  // Fewer than 16 bytes tell too little.
  if (taken_ < 16) return WideEncoding::None;
  if (seldomNul(0) && mostlyNul(1) && mostlyNul(2) && mostlyNul(3)) return WideEncoding::Utf32LittleEndian;
  if (mostlyNul(0) && mostlyNul(1) && mostlyNul(2) && seldomNul(3)) return WideEncoding::Utf32BigEndian;
  if (seldomNul(0) && mostlyNul(1) && seldomNul(2) && mostlyNul(3)) return WideEncoding::Utf16LittleEndian;
  if (mostlyNul(0) && seldomNul(1) && mostlyNul(2) && seldomNul(3)) return WideEncoding::Utf16BigEndian;
  return WideEncoding::None;
}

std::size_t describeNotes(const InputNotes& notes, std::span<NoteWords, kMostNotes> into) {
  std::size_t count = 0;
  const auto note = [&](std::string_view name) -> ByteString& {
    into[count].name = name;
    (void)into[count].words.assign({});
    return into[count++].words;
  };
  constexpr std::string_view kSaveWithCrLf = " Save the file with Windows line ends (CR LF) and convert it again.";
  if (notes.wide != WideEncoding::None) {
    (void)say(note("wide"), 0, {"The file is in ", wideName(notes.wide),
              notes.wideByOrderMark ? ", as its byte-order mark says" : ", as its NULs show",
              ": stpconv reads 8-bit text, in which a NUL ends a line's text, so little or none of it was converted. "
              "Save it as UTF-8 and convert it again."});
    return count;
  }
  if (notes.linesEndingInLfAlone != 0) {
    const bool one = notes.linesEndingInLfAlone == 1;
    (void)say(note("lf-alone"), notes.linesEndingInLfAlone,
              {"", one ? " line ends with LF alone: the rules take a line's last character for a CR, so it lost a real one."
                       : " lines end with LF alone: the rules take each line's last character for a CR, so each lost a real one.",
               kSaveWithCrLf});
  }
  if (notes.crsAlone != 0) {
    const bool one = notes.crsAlone == 1;
    (void)say(note("cr-alone"), notes.crsAlone,
              {"", one ? " line ends with CR alone: stpconv ends lines at an LF only, so it ran into the line after it."
                       : " lines end with CR alone: stpconv ends lines at an LF only, so they ran together into longer ones.",
               kSaveWithCrLf});
  }
  if (notes.linesEndingAtNul != 0) {
    const bool one = notes.linesEndingAtNul == 1;
    (void)say(note("nul"), notes.linesEndingAtNul,
              {"", one ? " line holds a NUL byte, which ends its text: what follows it was not converted."
                       : " lines hold a NUL byte, which ends a line's text: what follows it was not converted.",
               " Remove the NUL bytes, or save the file as text, and convert it again."});
  }
  if (notes.utf8ByteOrderMark) {
    (void)say(note("utf8-bom"), 0, {"The file begins with a UTF-8 byte-order mark: its three bytes became part of the first "
                                    "line's text, and so of its output. Save the file as UTF-8 without a byte-order mark "
                                    "and convert it again."});
  }
  return count;
}

}  // namespace stpconv
