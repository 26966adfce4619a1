#include "convert/conversion_pass.h"

#include <cstring>
#include <string_view>

#include "convert/rules.h"
#include "text/text_line.h"

// Two paths lead through a batch. The fast one (fast_path_kernels.h) finds
// line ends and separators 64 bytes at a time and forms each line without a
// call; the slow one here takes the lines one at a time through the rules.
// The slow path takes over from the first line that holds a NUL byte, which
// is rare, and converts the file's last line, which has no LF.

namespace stpconv {
namespace {

// The slow path, from `from` to the end of the batch: each line is cut at
// its first NUL and handed to `onLine`.
template <typename OnLine>
void forEachLine(char* from, const LineBatch& batch, OnLine&& onLine) {
  char* const lastLine = batch.lastLine();
  while (from < lastLine) {
    char* const lf = static_cast<char*>(std::memchr(from, '\n', static_cast<std::size_t>(lastLine - from)));
    onLine(cutAtNul({from, static_cast<std::size_t>(lf - from)}));
    from = lf + 1;
  }
  if (batch.holdsLastLine()) onLine(cutAtNul({lastLine, static_cast<std::size_t>(batch.end() - lastLine)}));
}

ConvertedBatch converted(const char* outputBegin, const char* outputEnd, const char* unconverted) {
  return {{outputBegin, static_cast<std::size_t>(outputEnd - outputBegin)}, unconverted};
}

}  // namespace

OutputPlacement ConversionPass::placement() const {
  return fileType_ == FileType::Typ || fileType_ == FileType::Csv ? OutputPlacement::InPlace : OutputPlacement::Apart;
}

ConvertedBatch ConversionPass::convertBatch(const LineBatch& batch) {
  switch (fileType_) {
    case FileType::Ztp:
      return convertZtpLines(batch);
    case FileType::Wtw:
      return convertWtwLines(batch);
    case FileType::Typ:
      return convertKeyValueLines(batch, ':');
    case FileType::Csv:
      break;
  }
  return convertKeyValueLines(batch, ',');
}

// TYP and CSV lines are converted where they lie: no output line is longer
// than its line or starts later, but for the file's last line, which may take
// one byte of the stream's margin.
ConvertedBatch ConversionPass::convertKeyValueLines(const LineBatch& batch, char separator) const {
  const FastPathResult fast = fastPath_.keyValueLines(batch.begin(), batch.lastLine(), separator);
  LineWriter writer(fast.outputEnd);
  forEachLine(fast.unconverted, batch, [&](std::string_view line) {
    if (separator == ':') {
      convertTypLine(line, writer);
    } else {
      convertCsvLine(line, writer);
    }
  });
  return converted(batch.begin(), writer.end(), batch.end());
}

// ZTP lines put the value before the key, so they are formed in the room
// apart. A batch always holds at least one line: the file's first is either
// followed by an LF in it, or is the file's last line.
ConvertedBatch ConversionPass::convertZtpLines(const LineBatch& batch) {
  char* from = batch.begin();
  LineWriter writer(batch.room());
  if (atFirstLine_) {
    atFirstLine_ = false;
    const auto wholeLines = static_cast<std::size_t>(batch.lastLine() - from);
    auto* const lf = static_cast<char*>(std::memchr(from, '\n', wholeLines));
    const std::string_view firstLine = lf != nullptr ? std::string_view(from, static_cast<std::size_t>(lf - from))
                                                     : std::string_view(from, batch.size());
    convertZtpLine(cutAtNul(firstLine), true, writer);
    if (lf == nullptr) return converted(batch.room(), writer.end(), batch.end());
    from = lf + 1;
  }
  const FastPathResult fast = fastPath_.ztpLines(from, batch.lastLine(), writer.end());
  writer = LineWriter(fast.outputEnd);
  forEachLine(fast.unconverted, batch, [&](std::string_view line) { convertZtpLine(line, false, writer); });
  return converted(batch.room(), writer.end(), batch.end());
}

// A WTW pair whose second line is not in the batch is left unconverted to
// open the next batch, so a pair is always formed from lines of one batch.
ConvertedBatch ConversionPass::convertWtwLines(const LineBatch& batch) const {
  WtwPairing pairing;
  const FastPathResult fast = fastPath_.wtwLines(batch.begin(), batch.lastLine(), batch.room(), pairing);
  LineWriter writer(fast.outputEnd);
  forEachLine(fast.unconverted, batch, [&](std::string_view line) {
    if (pairing.offer(line)) convertWtwLine(pairing.firstLine(), line, writer);
  });
  const bool pairLeftOpen = pairing.open() && !batch.holdsLastLine();
  return converted(batch.room(), writer.end(), pairLeftOpen ? pairing.firstLine().data() : batch.end());
}

}  // namespace stpconv
