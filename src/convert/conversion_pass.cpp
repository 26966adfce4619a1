#include "convert/conversion_pass.h"

#include <cstring>
#include <string_view>

#include "convert/rules.h"
#include "text/in_place.h"
#include "text/text_line.h"

// Two paths lead through a batch. The fast one (fast_path_kernels.cpp) finds
// line ends a chunk at a time, and each line's separator 32 bytes at a time
// from its start, and forms each line without a call; the slow one here
// takes the lines one at a time through the rules.
// The slow path takes over from the first line that holds a NUL byte, which
// is rare, and converts the file's last line, which has no LF.

namespace stpconv {
namespace {

// The slow path, from `from` to the end of the batch: each line is cut at
// its first NUL and handed to `onLine`.
template <typename OnLine>
void forEachLine(char* from, const LineBatch& batch, OnLine&& onLine) {
  char* const wholeLinesEnd = batch.wholeLinesEnd();
  while (from < wholeLinesEnd) {
    char* const lf = static_cast<char*>(std::memchr(from, '\n', static_cast<std::size_t>(wholeLinesEnd - from)));
    onLine(cutAtNul({from, static_cast<std::size_t>(lf - from)}));
    from = lf + 1;
  }
  if (batch.holdsLastLine()) {
    onLine(cutAtNul({wholeLinesEnd, static_cast<std::size_t>(batch.end() - wholeLinesEnd)}));
  }
}

ConvertedBatch converted(const char* outputBegin, const char* outputEnd, const char* unconverted) {
  return {{outputBegin, static_cast<std::size_t>(outputEnd - outputBegin)}, unconverted};
}

}  // namespace

ConvertedBatch ConversionPass::convertBatch(const LineBatch& batch) {
  switch (fileType_) {
    case FileType::Ztp:
      return convertZtpLines(batch);
    case FileType::Wtw:
      return convertWtwLines(batch);
    case FileType::Typ:
    case FileType::Csv:
      break;
  }
  return convertKeyValueLines(batch, separatorOf(fileType_));
}

// Every line is converted where it lies. TYP and CSV lines keep their
// places: their output starts with the batch, and no output line is longer
// than its input line, but for the file's last line when it has no LF,
// which takes InPlace::kLastLineGrowth bytes after the block.
ConvertedBatch ConversionPass::convertKeyValueLines(const LineBatch& batch, char separator) const {
  const FastPathResult fast = fastPath_.keyValueLines(batch.begin(), batch.wholeLinesEnd(), separator);
  LineWriter writer(fast.outputEnd);
  forEachLine(fast.unconverted, batch, [&](std::string_view line) { convertKeyValueLine(line, separator, writer); });
  return converted(batch.begin(), writer.end(), batch.end());
}

// The fields of ZTP and WTW lines change places, so their output starts
// InPlace::kOutputLag bytes before the batch and stays at least that far
// behind. The event message is longer than the file's first line, so the
// first batch starts InPlace::kFirstLineGrowth bytes earlier still; after
// it, each output line is exactly as long as its input line. A batch always holds at
// least one line: the file's first is either followed by an LF in it, or is
// the file's last line.
ConvertedBatch ConversionPass::convertZtpLines(const LineBatch& batch) {
  char* from = batch.begin();
  char* const outputBegin = from - InPlace::kOutputLag - (atFirstLine_ ? InPlace::kFirstLineGrowth : 0);
  LineWriter writer(outputBegin);
  if (isEventMessageLine(fileType_, atFirstLine_)) {
    atFirstLine_ = false;
    const auto wholeLines = static_cast<std::size_t>(batch.wholeLinesEnd() - from);
    auto* const lf = static_cast<char*>(std::memchr(from, '\n', wholeLines));
    const std::string_view firstLine = lf != nullptr ? std::string_view(from, static_cast<std::size_t>(lf - from))
                                                     : std::string_view(from, batch.size());
    convertZtpLine(cutAtNul(firstLine), true, writer);
    if (lf == nullptr) return converted(outputBegin, writer.end(), batch.end());
    from = lf + 1;
  }
  const FastPathResult fast = fastPath_.ztpLines(from, batch.wholeLinesEnd(), writer.end());
  writer = LineWriter(fast.outputEnd);
  forEachLine(fast.unconverted, batch, [&](std::string_view line) { convertZtpLine(line, false, writer); });
  return converted(outputBegin, writer.end(), batch.end());
}

// A WTW pair whose second line is not in the batch is left unconverted to
// open the next batch, so a pair is always formed from lines of one batch.
// The fast path leaves such a pair to the slow path too, from its first line.
ConvertedBatch ConversionPass::convertWtwLines(const LineBatch& batch) const {
  char* const outputBegin = batch.begin() - InPlace::kOutputLag;
  const FastPathResult fast = fastPath_.wtwLines(batch.begin(), batch.wholeLinesEnd(), outputBegin);
  LineWriter writer(fast.outputEnd);
  WtwPairing pairing;
  std::string_view firstLine;
  forEachLine(fast.unconverted, batch, [&](std::string_view line) {
    switch (pairing.offer(line.size())) {
      case WtwPairing::Role::OpensPair:
        firstLine = line;
        break;
      case WtwPairing::Role::ClosesPair:
        convertWtwLine(firstLine, line, writer);
        break;
      case WtwPairing::Role::PassedOver:
        break;
    }
  });
  const bool pairLeftOpen = pairing.open() && !batch.holdsLastLine();
  return converted(outputBegin, writer.end(), pairLeftOpen ? firstLine.data() : batch.end());
}

}  // namespace stpconv
