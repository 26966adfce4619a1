// Why a rule passes over a line: the reasons, their names, and the words the page shows for them.
#pragma once

#include <string_view>

#include "convert/file_type.h"

namespace stpconv {

/// Why a rule made nothing of a line. The conversion passes such lines over without a word; the
/// census (core/line_census.h) tells them apart for the page.
enum class PassOverReason {
  NoSeparator,    // no comma (CSV, ZTP) or colon (TYP)
  ShortKey,       // fewer than two characters before the first separator
  SeparatorLast,  // the first separator is the line's last character, which is dropped
  EmptyBody,      // WTW: a line of fewer than two characters cannot open a pair
  NoSecondLine,   // WTW: the file's last line opens a pair that nothing closes
};

/// The reason's name for code that tells reasons apart ("no-separator", "short-key", ...), the
/// same whatever the file type.
[[nodiscard]] std::string_view nameOf(PassOverReason reason);

/// The reason in a few plain words, naming the separator of `type`'s lines.
[[nodiscard]] std::string_view describe(PassOverReason reason, FileType type);

/// Said of a line whose text a NUL ended: the rules take a line's text up to its first NUL.
[[nodiscard]] std::string_view describeTextEndingAtNul();

}  // namespace stpconv
