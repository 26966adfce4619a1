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
void forEachLine(char* from, const LineList& lines, OnLine&& onLine) {
  char* const lastLine = lines.lastLine();
  while (from < lastLine) {
    char* const lf = static_cast<char*>(std::memchr(from, '\n', static_cast<std::size_t>(lastLine - from)));
    onLine(cutAtNul({from, static_cast<std::size_t>(lf - from)}));
    from = lf + 1;
  }
  if (lines.holdsLastLine()) onLine(cutAtNul({lastLine, static_cast<std::size_t>(lines.end() - lastLine)}));
}

}  // namespace

bool ConversionPass::convertFile(LineList& inputLines, EncodedLines& outputLines) {
  switch (fileType_) {
    case FileType::Ztp:
      return convertZtpLines(inputLines, outputLines);
    case FileType::Wtw:
      return convertWtwLines(inputLines, outputLines);
    case FileType::Typ:
      convertKeyValueLines(inputLines, ':', outputLines);
      return true;
    case FileType::Csv:
      convertKeyValueLines(inputLines, ',', outputLines);
      return true;
  }
  return true;
}

// TYP and CSV lines are converted where they lie: no output line is longer
// than its line or starts later, but for the file's last line, which may take
// one byte of the block's slack.
void ConversionPass::convertKeyValueLines(const LineList& inputLines, char separator,
                                          EncodedLines& outputLines) const {
  const FastPathStop fast = fastPath_.keyValueLines(inputLines.begin(), inputLines.lastLine(), separator);
  LineWriter writer(fast.outputEnd);
  forEachLine(fast.stop, inputLines, [&](std::string_view line) {
    if (separator == ':') {
      convertTypLine(line, writer);
    } else {
      convertCsvLine(line, writer);
    }
  });
  outputLines.setBytes(inputLines.begin(), writer.end());
}

// ZTP lines put the value before the key, so they are formed in the output's
// own room. A batch always holds at least one line: the file's first is
// either followed by an LF in it, or is the file's last line.
bool ConversionPass::convertZtpLines(const LineList& inputLines, EncodedLines& outputLines) {
  if (!outputLines.reserveRoom(inputLines.size())) return false;
  char* out = outputLines.room();
  char* from = inputLines.begin();
  if (atFirstLine_) {
    atFirstLine_ = false;
    const auto wholeLines = static_cast<std::size_t>(inputLines.lastLine() - from);
    auto* const lf = static_cast<char*>(std::memchr(from, '\n', wholeLines));
    const std::string_view firstLine = lf != nullptr ? std::string_view(from, static_cast<std::size_t>(lf - from))
                                                     : std::string_view(from, inputLines.size());
    LineWriter writer(out);
    convertZtpLine(cutAtNul(firstLine), true, writer);
    out = writer.end();
    if (lf == nullptr) {
      outputLines.setBytes(outputLines.room(), out);
      return true;
    }
    from = lf + 1;
  }
  const FastPathStop fast = fastPath_.ztpLines(from, inputLines.lastLine(), out);
  LineWriter writer(fast.outputEnd);
  forEachLine(fast.stop, inputLines, [&](std::string_view line) { convertZtpLine(line, false, writer); });
  outputLines.setBytes(outputLines.room(), writer.end());
  return true;
}

// A WTW pair whose second line is not in the batch goes back to open the
// next batch, so a pair is always formed from lines of one batch.
bool ConversionPass::convertWtwLines(LineList& inputLines, EncodedLines& outputLines) const {
  if (!outputLines.reserveRoom(inputLines.size())) return false;
  WtwPairing pairing;
  const FastPathStop fast = fastPath_.wtwLines(inputLines.begin(), inputLines.lastLine(), outputLines.room(), pairing);
  LineWriter writer(fast.outputEnd);
  forEachLine(fast.stop, inputLines, [&](std::string_view line) {
    if (pairing.offer(line)) convertWtwLine(pairing.firstLine(), line, writer);
  });
  if (pairing.open() && !inputLines.holdsLastLine()) inputLines.leaveFrom(pairing.firstLine().data());
  outputLines.setBytes(outputLines.room(), writer.end());
  return true;
}

}  // namespace stpconv
