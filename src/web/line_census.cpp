/*
 * Counts the input lines that the file type's rule passes over and keeps some as examples. Pieces
 * may be cut anywhere, so the state of an unfinished line stays in the current one of two slots
 * between calls of take. Each LF judges that line and starts the next. finish judges whatever is
 * left, so it comes once, after the last piece.
 */
#include "web/line_census.h"

#include <algorithm>
#include <cstring>

#include "convert/rules.h"
#include "convert/split_pair.h"

namespace stpconv {

LineCensus::LineCensus(FileType type) : type_(type), separator_(type == FileType::Typ ? ':' : ',') { startLine(1); }

void LineCensus::take(std::string_view bytes) {
  while (!bytes.empty()) {
    const void* lf = std::memchr(bytes.data(), '\n', bytes.size());
    const std::size_t partSize =
        lf == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data());
    takeLinePart(bytes.substr(0, partSize));
    if (lf == nullptr) return;
    endLine(false);
    bytes.remove_prefix(partSize + 1);
  }
}

void LineCensus::finish() { endLine(true); }

void LineCensus::startLine(std::uint64_t number) {
  Line& line = lines_[current_];
  line.number = number;
  line.size = 0;
  line.textSize = std::string_view::npos;
  line.separatorAt = std::string_view::npos;
  line.shown.textSize = 0;
  line.shown.cut = false;
}

// The text of a line ends at its first NUL; the separator counts only in the text.
void LineCensus::takeLinePart(std::string_view part) {
  Line& line = lines_[current_];
  // Positions count from the line's start, not the part's: when "ab" and then ":c" arrive with ':'
  // as separator, `before` is 2 and the find gives 0, so separatorAt is 2.
  const std::size_t before = line.size;
  line.size += part.size();
  if (examplesWanted()) {
    // Once the room is full this copies nothing, and any further byte marks the line as cut.
    const std::size_t shown = std::min(PassedOverLine::kShownBytes - line.shown.textSize, part.size());
    std::memcpy(line.shown.text + line.shown.textSize, part.data(), shown);
    line.shown.textSize += shown;
    line.shown.cut = line.shown.cut || shown < part.size();
  }
  if (line.textSize != std::string_view::npos) return;
  if (const void* nul = std::memchr(part.data(), '\0', part.size())) {
    line.textSize = before + static_cast<std::size_t>(static_cast<const char*>(nul) - part.data());
    part = part.substr(0, line.textSize - before);
  }
  if (line.separatorAt == std::string_view::npos) {
    const std::size_t at = part.find(separator_);
    if (at != std::string_view::npos) line.separatorAt = before + at;
  }
}

void LineCensus::endLine(bool last) {
  const Line& line = lines_[current_];
  // Without a NUL textSize is still npos, the largest value, so the whole size is taken.
  const std::size_t textSize = std::min(line.textSize, line.size);
  const bool unwritten = last && line.size == 0;  // the empty line after the last LF
  if (type_ == FileType::Wtw) {
    if (pairOpen_) {
      pairOpen_ = false;  // the pair's second line, whatever it holds
    } else if (WtwPairing::opensPair(textSize)) {
      pairOpen_ = true;
      current_ ^= 1;  // the line waits in its slot; the next one takes the other
    } else if (!unwritten) {
      passOver(line, PassOverReason::EmptyBody);
    }
    // Only a last line that itself opens a pair is told here: a pair opened earlier was closed
    // above, even by an empty last line.
    if (last && pairOpen_) passOver(lines_[current_ ^ 1], PassOverReason::NoSecondLine);
  } else if (type_ != FileType::Ztp || line.number != 1) {  // the ZTP message takes any first line
    if (const auto noPair = whyNoPair(line.separatorAt, textSize); noPair && !unwritten) {
      switch (*noPair) {
        case NoPair::NoSeparator:
          passOver(line, PassOverReason::NoSeparator);
          break;
        case NoPair::ShortKey:
          passOver(line, PassOverReason::ShortKey);
          break;
        case NoPair::SeparatorLast:
          passOver(line, PassOverReason::SeparatorLast);
          break;
      }
    }
  }
  // `line` still refers to the slot just ended, even when current_ has switched, so the numbering
  // runs on.
  startLine(line.number + 1);
}

void LineCensus::passOver(const Line& line, PassOverReason reason) {
  ++passedOver_;
  if (!examplesWanted()) return;
  PassedOverLine& example = examples_[exampleCount_++];
  example = line.shown;
  example.number = line.number;
  example.reason = reason;
}

}  // namespace stpconv
