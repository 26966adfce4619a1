/*
 * Maps each reason to fixed text by plain switches that hold no state; the views returned point at
 * string literals, so callers may keep them.
 */
#include "convert/pass_over.h"

#include "convert/rules.h"

namespace stpconv {

std::string_view nameOf(PassOverReason reason) {
  switch (reason) {
    case PassOverReason::NoSeparator:
      return "no-separator";
    case PassOverReason::ShortKey:
      return "short-key";
    case PassOverReason::SeparatorLast:
      return "separator-last";
    case PassOverReason::EmptyBody:
      return "empty-body";
    // Breaks to the return after the switch, so every path returns a name without a default case.
    case PassOverReason::NoSecondLine:
      break;
  }
  return "no-second-line";
}

std::string_view describe(PassOverReason reason, FileType type) {
  // CSV and ZTP give false; so does WTW, whose separator is NUL, but its two reasons below never
  // read this.
  const bool colon = separatorOf(type) == ':';
  switch (reason) {
    case PassOverReason::NoSeparator:
      return colon ? "no colon" : "no comma";
    case PassOverReason::ShortKey:
      return colon ? "fewer than 2 characters before the first colon"
                   : "fewer than 2 characters before the first comma";
    // Reached only with two characters before the separator: "AB," lands here, while "A," is
    // already a short key.
    case PassOverReason::SeparatorLast:
      return colon ? "the colon is the line's last character, which every line drops"
                   : "the comma is the line's last character, which every line drops";
    case PassOverReason::EmptyBody:
      return "a line with no text before its last character cannot start a pair";
    case PassOverReason::NoSecondLine:
      break;
  }
  return "the last line has no line after it to pair with";
}

std::string_view describeTextEndingAtNul() { return "its text ends at its first NUL"; }

}  // namespace stpconv
