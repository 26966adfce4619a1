#include "core/line_census.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "convert/split_pair.h"
#include "text/byte_chunks.h"

namespace stpconv {
namespace {

// How many bytes are looked at at once: a mask of 64 bits each for LFs, NULs and separators.
constexpr std::size_t kWidth = 64;

// The bits from `from` up to, not including, `to` (at most 64).
std::uint64_t bitsBetween(std::size_t from, std::size_t to) {
  const std::uint64_t below = to == kWidth ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
  return below & ~((std::uint64_t{1} << from) - 1);
}

}  // namespace

LineCensus::LineCensus(FileType type) : type_(type), separator_(separatorOf(type)) {
  startLine(1, nullptr);
}

void LineCensus::take(std::string_view bytes) {
  lines_[current_].here = bytes.data();
  std::size_t at = 0;
  for (; bytes.size() - at >= kWidth; at += kWidth) takeChunk(bytes.data() + at, kWidth, bytes.data() + at);
  if (at < bytes.size()) {
    char tail[kWidth] = {};  // the last few bytes, padded with NULs that the masks leave out
    std::memcpy(tail, bytes.data() + at, bytes.size() - at);
    takeChunk(tail, bytes.size() - at, bytes.data() + at);
  }
  // The bytes are gone after this call: the line still being read keeps its first ones, in case
  // it is passed over. (A WTW pair's first line waiting now is shown only when it is the file's
  // last line, which is the line being read.)
  keepShown(lines_[current_], bytes.data() + bytes.size());
}

void LineCensus::finish() { endLine(true, nullptr); }

// `chunk` holds `size` bytes, standing for those at `at`.
void LineCensus::takeChunk(const char* chunk, std::size_t size, const char* at) {
  const std::uint64_t valid = bitsBetween(0, size);
  std::uint64_t lineEnds = bytesEqual<kWidth>(chunk, '\n') & valid;
  const std::uint64_t nuls = bytesEqual<kWidth>(chunk, '\0') & valid;
  const std::uint64_t separators = bytesEqual<kWidth>(chunk, separator_) & valid;
  std::size_t from = 0;
  for (; lineEnds != 0; lineEnds &= lineEnds - 1) {
    const auto lf = static_cast<std::size_t>(std::countr_zero(lineEnds));
    takeLinePart(nuls, separators, from, lf);
    endLine(false, at + lf);
    lines_[current_].here = at + lf + 1;
    from = lf + 1;
  }
  if (from < size) takeLinePart(nuls, separators, from, size);
}

// The text of a line ends at its first NUL; the separator counts only in the text.
void LineCensus::takeLinePart(std::uint64_t nuls, std::uint64_t separators, std::size_t from, std::size_t to) {
  Line& line = lines_[current_];
  const std::size_t sizeAtFrom = line.size;  // the line's bytes before the one at `from`
  line.size += to - from;
  if (line.textSize != std::string_view::npos) return;
  const std::uint64_t part = bitsBetween(from, to);
  std::uint64_t textPart = part;
  if (const std::uint64_t nul = nuls & part; nul != 0) {
    const auto at = static_cast<std::size_t>(std::countr_zero(nul));
    line.textSize = sizeAtFrom + (at - from);
    textPart &= bitsBetween(0, at);
  }
  if (const std::uint64_t separator = separators & textPart; separator != 0 && line.separatorAt == std::string_view::npos) {
    line.separatorAt = sizeAtFrom + (static_cast<std::size_t>(std::countr_zero(separator)) - from);
  }
}

void LineCensus::startLine(std::uint64_t number, const char* here) {
  Line& line = lines_[current_];
  line.number = number;
  line.size = 0;
  line.textSize = std::string_view::npos;
  line.separatorAt = std::string_view::npos;
  line.here = here;
  line.hereEnd = nullptr;
  line.shown.size = 0;
  line.shown.cut = false;
}

// Copies what the line has in the bytes taken now, up to its end there or `end`, as far as it may
// be shown.
void LineCensus::keepShown(Line& line, const char* end) {
  if (line.here == nullptr || !examplesWanted()) return;
  const auto available = static_cast<std::size_t>((line.hereEnd != nullptr ? line.hereEnd : end) - line.here);
  const std::size_t room = ShownText::kMostBytes - line.shown.size;
  const std::size_t copied = std::min(room, available);
  std::memcpy(line.shown.bytes + line.shown.size, line.here, copied);
  line.shown.size += copied;
  line.shown.cut = line.shown.cut || copied < available;
  line.here = nullptr;
  line.hereEnd = nullptr;
}

// `end` is the line's LF in the bytes taken now; nothing for the last line, whose first bytes the
// last call to take kept.
void LineCensus::endLine(bool last, const char* end) {
  Line& line = lines_[current_];
  const std::size_t textSize = std::min(line.textSize, line.size);
  const bool unwritten = last && line.size == 0;  // the empty line after the last LF
  line.hereEnd = end;
  if (type_ == FileType::Wtw) {
    switch (pairing_.offer(textSize)) {
      case WtwPairing::Role::OpensPair:
        current_ ^= 1;  // the line waits in its slot; the next one takes the other
        break;
      case WtwPairing::Role::ClosesPair:
        break;
      case WtwPairing::Role::PassedOver:
        if (!unwritten) passOver(line, PassOverReason::EmptyBody);
        break;
    }
    if (last && pairing_.open()) passOver(lines_[current_ ^ 1], PassOverReason::NoSecondLine);
  } else if (!isEventMessageLine(type_, line.number == 1)) {
    if (const auto noPair = whyNoPair(line.separatorAt, textSize); noPair && !unwritten) passOver(line, *noPair);
  }
  startLine(line.number + 1, nullptr);
}

void LineCensus::passOver(Line& line, PassOverReason reason) {
  ++passedOver_;
  if (!examplesWanted()) return;
  keepShown(line, nullptr);
  examples_[exampleCount_++] = {line.number, line.shown, reason, line.textSize != std::string_view::npos};
}

}  // namespace stpconv
