#include "convert/conversion_pass.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "convert/rules.h"
#include "convert/split_pair.h"
#include "text/in_place.h"
#include "text/line_writer.h"
#include "text/text_line.h"

// Two paths lead through a batch. The fast one (fast_path_kernels.cpp) finds
// line ends a chunk at a time, and each line's separator 32 bytes at a time
// from its start, and forms each line without a call; the slow one here
// takes the lines one at a time through the rules.
// The slow path takes over from the first line that holds a NUL byte, which
// is rare, and converts the file's last line, which has no LF.
//
// A line longer than the block comes in parts, and its output goes as its
// parts come: the text it copies is streamed a byte behind, since the line's
// last character is dropped, and whatever must be written after bytes still
// to come (a ZTP key, a WTW pair's first line) is held until they have.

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

std::string_view between(const char* begin, const char* end) { return {begin, static_cast<std::size_t>(end - begin)}; }

constexpr std::string_view kTab = "\t";

}  // namespace

// The output of the step before has been written: what it held for it goes.
void ConversionPass::startStep() {
  output_.clear();
  handedBack_ = nullptr;
  if (writtenSlot_ != kNoSlot) firstLines_[writtenSlot_].clear();
  writtenSlot_ = kNoSlot;
  if (releaseKey_) key_.clear();
  releaseKey_ = false;
}

bool ConversionPass::convertBatch(const LineBatch& batch) {
  startStep();
  switch (fileType_) {
    case FileType::Ztp:
      convertZtpLines(batch);
      return true;
    case FileType::Wtw:
      return convertWtwLines(batch);
    case FileType::Typ:
    case FileType::Csv:
      break;
  }
  convertKeyValueLines(batch);
  return true;
}

// Every line is converted where it lies. TYP and CSV lines keep their
// places: their output starts with the batch, and no output line is longer
// than its input line, but for the file's last line when it has no LF,
// which takes InPlace::kLastLineGrowth bytes after the block.
void ConversionPass::convertKeyValueLines(const LineBatch& batch) {
  const FastPathResult fast = fastPath_.keyValueLines(batch.begin(), batch.wholeLinesEnd(), separator_);
  LineWriter writer(fast.outputEnd);
  forEachLine(fast.unconverted, batch, [&](std::string_view line) { convertKeyValueLine(line, separator_, writer); });
  output_.add(between(batch.begin(), writer.end()));
}

// The fields of ZTP and WTW lines change places, so their output starts
// InPlace::kOutputLag bytes before the batch and stays at least that far
// behind. The event message is longer than the file's first line, so the
// first batch starts InPlace::kFirstLineGrowth bytes earlier still; after
// it, each output line is exactly as long as its input line. A batch always holds at
// least one line: the file's first is either followed by an LF in it, or is
// the file's last line.
void ConversionPass::convertZtpLines(const LineBatch& batch) {
  char* from = batch.begin();
  char* const outputBegin = from - InPlace::kOutputLag - (atFirstLine_ ? InPlace::kFirstLineGrowth : 0);
  LineWriter writer(outputBegin);
  if (isEventMessageLine(fileType_, atFirstLine_)) {
    atFirstLine_ = false;
    const auto wholeLines = static_cast<std::size_t>(batch.wholeLinesEnd() - from);
    auto* const lf = static_cast<char*>(std::memchr(from, '\n', wholeLines));
    const std::string_view firstLine = lf != nullptr ? between(from, lf) : between(from, batch.end());
    convertZtpLine(cutAtNul(firstLine), true, writer);
    if (lf == nullptr) {
      output_.add(between(outputBegin, writer.end()));
      return;
    }
    from = lf + 1;
  }
  const FastPathResult fast = fastPath_.ztpLines(from, batch.wholeLinesEnd(), writer.end());
  writer = LineWriter(fast.outputEnd);
  forEachLine(fast.unconverted, batch, [&](std::string_view line) { convertZtpLine(line, false, writer); });
  output_.add(between(outputBegin, writer.end()));
}

// A pair whose first line was held (it was too long for a batch) is closed
// by the batch's first line, whatever it holds; the rest of the batch is
// converted where it lies. A pair whose second line is not in the batch is
// left unconverted, handed back to open the next batch, so that a pair of
// short lines is always formed from lines of one batch. The fast path leaves
// such a pair to the slow path too, from its first line.
bool ConversionPass::convertWtwLines(const LineBatch& batch) {
  char* from = batch.begin();
  if (openSlot_ != kNoSlot) {
    auto* const lf = static_cast<char*>(std::memchr(from, '\n', static_cast<std::size_t>(batch.wholeLinesEnd() - from)));
    if (!closePairWith(cutAtNul(lf != nullptr ? between(from, lf) : between(from, batch.end())))) return false;
    if (lf == nullptr) return true;  // it was the file's last line
    from = lf + 1;
  }
  char* const outputBegin = from - InPlace::kOutputLag;
  const FastPathResult fast = fastPath_.wtwLines(from, batch.wholeLinesEnd(), outputBegin);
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
  output_.add(between(outputBegin, writer.end()));
  // The file's last line opening a pair yields nothing.
  if (pairing.open() && !batch.holdsLastLine()) handedBack_ = firstLine.data();
  return true;
}

// The pair's output line: the second line's body and a TAB, copied out of
// the block (the rest of the batch may be written over it), the held first
// line's body, and the line end. A first line of a few chunks at most is
// copied after them, so that the line goes out as one piece, not three: a
// piece is a write of its own (measured: three pieces a batch made Node's
// library 19 % slower on WTW files).
bool ConversionPass::closePairWith(std::string_view secondLine) {
  constexpr std::size_t kCopiedWhole = std::size_t{64} * 1024;
  const std::string_view body = lineBody(secondLine);
  const HeldBytes& first = firstLines_[openSlot_];
  const std::size_t firstBody = lineBodySize(first.size());
  const std::size_t copied = firstBody <= kCopiedWhole ? firstBody + LineWriter::kLineEnd.size() : 0;
  if (!closingLine_.reserve(body.size() + kTab.size() + copied, 0)) return false;
  char* at = closingLine_.data();
  at = std::copy(body.begin(), body.end(), at);
  *at++ = '\t';
  if (copied != 0) {
    HeldBytes::Reader reader(first, 0, firstBody);
    for (std::string_view piece = reader.next(); !piece.empty(); piece = reader.next()) at = std::copy(piece.begin(), piece.end(), at);
    at = std::copy(LineWriter::kLineEnd.begin(), LineWriter::kLineEnd.end(), at);
  }
  output_.add({closingLine_.data(), static_cast<std::size_t>(at - closingLine_.data())});
  if (copied == 0) {
    output_.addHeld(first, 0, firstBody);
    output_.add(LineWriter::kLineEnd);
  }
  writtenSlot_ = openSlot_;
  openSlot_ = kNoSlot;
  return true;
}

// The lines a batch handed back, which a line too long for the block
// follows: a WTW pair's first line, which that line closes.
bool ConversionPass::holdHandedBackLine(std::string_view lines) {
  if (lines.empty()) return true;
  lines.remove_suffix(1);  // its LF
  return holdFirstLine(cutAtNul(lines));
}

bool ConversionPass::holdFirstLine(std::string_view firstLine) {
  const std::size_t slot = freeSlot();
  firstLines_[slot].clear();
  if (!firstLines_[slot].append(firstLine)) return false;
  openSlot_ = slot;
  return true;
}

// ---- A line longer than the block, part by part.

bool ConversionPass::convertPart(const LinePart& part) {
  startStep();
  if (part.first && !holdHandedBackLine(part.handedBack)) return false;
  if (part.first) startLongLine();
  std::string_view text = part.bytes;
  if (textEnded_) {
    text = {};
  } else if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    text = between(text.data(), static_cast<const char*>(nul));
    textEnded_ = true;
  }
  if (!takeLongLineText(text)) return false;
  if (part.last) endLongLine(part.endsInput);
  return true;
}

// What the line is to its rule, known from where it stands.
void ConversionPass::startLongLine() {
  textEnded_ = false;
  carrying_ = false;
  key_.clear();
  switch (fileType_) {
    case FileType::Ztp:
      if (isEventMessageLine(fileType_, atFirstLine_)) {
        atFirstLine_ = false;
        phase_ = Phase::Message;
        output_.add(kEventMessageBegin);
        return;
      }
      break;
    case FileType::Wtw:
      if (openSlot_ != kNoSlot) {
        phase_ = Phase::SecondOfPair;
      } else {
        phase_ = Phase::FirstOfPair;
        openSlot_ = freeSlot();
        firstLines_[openSlot_].clear();
      }
      return;
    case FileType::Typ:
    case FileType::Csv:
      break;
  }
  phase_ = Phase::Key;
}

bool ConversionPass::takeLongLineText(std::string_view text) {
  switch (phase_) {
    case Phase::Message:
    case Phase::Value:
    case Phase::SecondOfPair:
      stream(text);
      return true;
    case Phase::Key:
      return takeKey(text);
    case Phase::AfterKey:
      takeValueStart(text);
      return true;
    case Phase::FirstOfPair:
      return firstLines_[openSlot_].append(text);
    case Phase::PassedOver:
      break;
  }
  return true;
}

// The key is every byte before the first separator; a line whose text ends
// before one, or whose key is shorter than two bytes, has no pair.
bool ConversionPass::takeKey(std::string_view text) {
  const void* separator = std::memchr(text.data(), separator_, text.size());
  const std::string_view key = separator != nullptr ? between(text.data(), static_cast<const char*>(separator)) : text;
  if (!key_.append(key)) return false;
  if (separator == nullptr) {
    if (textEnded_) phase_ = Phase::PassedOver;
    return true;
  }
  // As far as the key decides: with a byte after the separator, the line has a pair.
  phase_ = hasPair(key_.size(), key_.size() + 2) ? Phase::AfterKey : Phase::PassedOver;
  if (phase_ == Phase::AfterKey) takeValueStart(between(static_cast<const char*>(separator) + 1, text.data() + text.size()));
  return true;
}

// A byte of text after the separator makes the separator not the line's
// last character: the line has a pair. TYP and CSV write the key first.
void ConversionPass::takeValueStart(std::string_view text) {
  if (text.empty()) {
    if (textEnded_) phase_ = Phase::PassedOver;
    return;
  }
  phase_ = Phase::Value;
  if (fileType_ != FileType::Ztp) {
    output_.addHeld(key_, 0, key_.size());
    output_.add(kTab);
    releaseKey_ = true;
  }
  stream(text);
}

// Writes the text a byte behind: the byte carried from before, then all
// but the last byte, which is carried to the next.
void ConversionPass::stream(std::string_view text) {
  if (text.empty()) return;
  if (carrying_) output_.add({&carried_[carriedAt_], 1});
  output_.add({text.data(), text.size() - 1});
  carriedAt_ ^= 1;
  carried_[carriedAt_] = text.back();
  carrying_ = true;
}

// The line has ended: the byte carried is its last character, dropped.
void ConversionPass::endLongLine(bool endsInput) {
  switch (phase_) {
    case Phase::Message:
      output_.add(kEventMessageEnd);
      output_.add(LineWriter::kLineEnd);
      break;
    case Phase::Value:
      if (fileType_ == FileType::Ztp) {
        output_.add(kTab);
        output_.addHeld(key_, 0, key_.size());
      }
      output_.add(LineWriter::kLineEnd);
      break;
    case Phase::SecondOfPair:
      output_.add(kTab);
      output_.addHeld(firstLines_[openSlot_], 0, lineBodySize(firstLines_[openSlot_].size()));
      output_.add(LineWriter::kLineEnd);
      writtenSlot_ = openSlot_;
      openSlot_ = kNoSlot;
      break;
    case Phase::FirstOfPair:
      // A pair needs a body and a line after it.
      if (!WtwPairing::opensPair(firstLines_[openSlot_].size()) || endsInput) {
        firstLines_[openSlot_].clear();
        openSlot_ = kNoSlot;
      }
      break;
    case Phase::Key:
    case Phase::AfterKey:
    case Phase::PassedOver:
      break;
  }
  releaseKey_ = true;  // whatever the key was for is done
  phase_ = Phase::PassedOver;
}

}  // namespace stpconv
