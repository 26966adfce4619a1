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
  start_.take(bytes);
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

void LineCensus::finish() {
  crsAlone_ += static_cast<std::uint64_t>(lastByteWasCr_);  // the file's last byte
  lastByteWasCr_ = false;
  endLine(true, nullptr);
}

InputNotes LineCensus::notes() const {
  InputNotes notes{.linesEndingInLfAlone = linesEndingInLfAlone_, .crsAlone = crsAlone_, .linesEndingAtNul = linesEndingAtNul_,
                   .utf8ByteOrderMark = start_.utf8ByteOrderMark()};
  notes.wide = start_.wide(notes.wideByOrderMark);
  return notes;
}

// `chunk` holds `size` bytes, standing for those at `at`.
void LineCensus::takeChunk(const char* chunk, std::size_t size, const char* at) {
  const std::uint64_t valid = bitsBetween(0, size);
  std::uint64_t lineEnds = bytesEqual<kWidth>(chunk, '\n') & valid;
  const std::uint64_t nuls = bytesEqual<kWidth>(chunk, '\0') & valid;
  const std::uint64_t separators = bytesEqual<kWidth>(chunk, separator_) & valid;
  // An LF with no CR just before it, the CR perhaps the last byte of the chunk before.
  const std::uint64_t crs = bytesEqual<kWidth>(chunk, '\r') & valid;
  linesEndingInLfAlone_ += static_cast<std::uint64_t>(std::popcount(lineEnds & ~((crs << 1) | std::uint64_t{lastByteWasCr_})));
  // A CR with no LF just after it, the LF perhaps the first byte of the chunk after (the chunk's
  // last CR waits for it).
  crsAlone_ += static_cast<std::uint64_t>(std::popcount(crs & ~(lineEnds >> 1) & bitsBetween(0, size - 1))) +
               static_cast<std::uint64_t>(lastByteWasCr_ && (lineEnds & 1) == 0);
  lastByteWasCr_ = ((crs >> (size - 1)) & 1) != 0;
  std::size_t from = 0;
  // Most often the rule keeps every line that ends here, and none holds a NUL: they are counted
  // at once, and only the line still open goes on.
  if (lineEnds != 0 && nuls == 0 && keepsEveryLineEnding(separators, lineEnds)) {
    from = kWidth - static_cast<std::size_t>(std::countl_zero(lineEnds));
    keptLines(static_cast<std::size_t>(std::popcount(lineEnds)), at + from);
    lineEnds = 0;
  }
  for (; lineEnds != 0; lineEnds &= lineEnds - 1) {
    const auto lf = static_cast<std::size_t>(std::countr_zero(lineEnds));
    takeLinePart(nuls, separators, from, lf);
    endLine(false, at + lf);
    lines_[current_].here = at + lf + 1;
    from = lf + 1;
  }
  if (from < size) takeLinePart(nuls, separators, from, size);
}

// Whether the rule keeps each line that ends in a chunk with no NUL, whose LFs are `lineEnds`
// and separators `separators`, with nothing to note of any of them: the first line, which may
// have begun in an earlier chunk, from what is known of it; the others all at once, as masks. May
// say no where it would take longer to be sure: those lines are then read one by one.
bool LineCensus::keepsEveryLineEnding(std::uint64_t separators, std::uint64_t lineEnds) const {
  // Said without branches: which way each goes is a toss-up from one chunk to the next.
  const Line& first = lines_[current_];
  const auto firstEnd = static_cast<std::size_t>(std::countr_zero(lineEnds));
  const std::size_t firstSize = first.size + firstEnd;
  const bool firstHasText = first.textSize == std::string_view::npos;  // else a NUL ended it earlier
  // The other lines, each from the byte after an LF up to the next LF: their first bytes, and all
  // their bytes but the last LF (none when the first line is the only one).
  const std::uint64_t others = lineEnds & (lineEnds - 1);
  const auto lastEnd = static_cast<std::size_t>(kWidth - 1 - std::countl_zero(lineEnds));
  const std::uint64_t starts = lineEnds << 1;
  const std::uint64_t inOthers = ((std::uint64_t{1} << lastEnd) - 1) & ~((std::uint64_t{2} << firstEnd) - 1);
  if (type_ == FileType::Wtw) {
    // Each line opens a pair or closes the one open: the first as it may, the others because
    // none is shorter than a line that opens one (no LF at a line's first byte or the next).
    static_assert(WtwPairing::opensPair(2) && !WtwPairing::opensPair(1));
    return firstHasText && (pairing_.open() || WtwPairing::opensPair(firstSize)) && (others & (starts | (starts << 1))) == 0;
  }
  // What the masks below take of the rule, held to it: a separator among a line's first two bytes
  // or as its last leaves it without a pair, and one anywhere between gives it one.
  static_assert(!hasPair(0, 5) && !hasPair(1, 5) && hasPair(2, 5) && hasPair(3, 5) && !hasPair(4, 5) &&
                !hasPair(5, 5) && !hasPair(2, 3) && hasPair(2, 4));
  // The first separator, where the line has one before the chunk's first LF (a line of fewer than
  // 64 bytes here, so that one past them is none).
  const std::size_t separatorHere = first.size + static_cast<std::size_t>(std::countr_zero(separators & ((std::uint64_t{1} << firstEnd) - 1)));
  const bool firstKept = firstHasText & hasPair(std::min(first.separatorAt, separatorHere), firstSize);
  // A line has a pair when its first separator is neither among its first two bytes nor its last
  // byte: none is at a line's first two, and each line holds one that is not just before its LF.
  const bool noneEarly = (separators & (starts | (starts << 1)) & inOthers) == 0;
  const std::uint64_t usable = separators & ~(others >> 1) & inOthers;
  // Adding a line's usable separators to its bytes carries a 1 into its LF exactly when it has one.
  const std::uint64_t interiors = ~others & inOthers;
  return firstKept & noneEarly & (((interiors + usable) & others) == others);
}

// `count` lines the rule keeps have ended, the next begins at `here`.
void LineCensus::keptLines(std::size_t count, const char* here) {
  if (type_ == FileType::Wtw) pairing_.takePairedLines(count);
  startLine(lines_[current_].number + count, here);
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
  if (line.textSize != std::string_view::npos) ++linesEndingAtNul_;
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
