// What a person converting a file should know of its bytes that its output does not show: lines
// that lose a real character, text that a NUL cuts short, a byte-order mark that becomes part of
// a key, a file in UTF-16 or UTF-32. Worked out as the file is read, beside the census of the
// lines passed over (core/line_census.h), and told by the page and the Node library in these
// words. The bytes written are the program's whatever the notes say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "memory/fallible_string.h"

namespace stpconv {

enum class WideEncoding { None, Utf16LittleEndian, Utf16BigEndian, Utf32LittleEndian, Utf32BigEndian };

/// Looks at a file's first bytes: for a byte-order mark, and for the NULs that text in UTF-16 or
/// UTF-32 without one has at every other (or three of every four) bytes.
class FileStart {
 public:
  /// How many of the first bytes are looked at for NULs.
  static constexpr std::size_t kSampleBytes = 4096;

  /// Takes the next bytes of the file.
  void take(std::string_view bytes);
  [[nodiscard]] bool utf8ByteOrderMark() const;
  /// The wide encoding the file is in, if any; `byOrderMark` says whether its byte-order mark
  /// told (else its NULs did).
  [[nodiscard]] WideEncoding wide(bool& byOrderMark) const;

 private:
  [[nodiscard]] bool startsWith(std::string_view mark) const;
  [[nodiscard]] bool mostlyNul(std::size_t position) const;
  [[nodiscard]] bool seldomNul(std::size_t position) const;

  char head_[4] = {};
  std::size_t taken_ = 0;
  std::size_t nulsAt_[4] = {};  // NULs among the bytes sampled, by their position modulo 4
};

/// What was noted of a file as it was read.
struct InputNotes {
  std::uint64_t linesEndingInLfAlone = 0;  // an LF with no CR just before it
  std::uint64_t crsAlone = 0;              // a CR with no LF just after it (lines ended the old Mac way)
  std::uint64_t linesEndingAtNul = 0;      // lines whose text a NUL ended
  bool utf8ByteOrderMark = false;
  WideEncoding wide = WideEncoding::None;
  bool wideByOrderMark = false;
};

/// One note for people: its name, for code ("wide", "lf-alone", "cr-alone", "nul", "utf8-bom"),
/// and its words: what happened to the file's lines, and one thing to do about it.
struct NoteWords {
  std::string_view name;
  ByteString words;
};

/// The most notes a file can have.
inline constexpr std::size_t kMostNotes = 4;

/// The notes that `notes` holds, most telling first, into `into`: how many. A file in a wide
/// encoding is told only that, since its NULs and line ends follow from it. Should no memory be
/// had for a note's words, they hold what could be held.
std::size_t describeNotes(const InputNotes& notes, std::span<NoteWords, kMostNotes> into);

}  // namespace stpconv
