#include "core/conversion.h"

#include <algorithm>
#include <utility>

#include "core/messages.h"
#include "core/output_name.h"

namespace stpconv {
namespace {

// A line longer than the block is measured as its parts come: a block no longer than the longest
// line allowed sends every line too long that way.
std::size_t blockSizeFor(const ConversionSettings& settings) {
  if (settings.longestLine == 0) return settings.blockSize;
  return static_cast<std::size_t>(std::min<std::uint64_t>(settings.blockSize, settings.longestLine));
}

}  // namespace

Conversion::Conversion(const OfFile& file, const ConversionSettings& settings)
    : inputFileName_(file.inputFileName), ofFile_(true), settings_(settings), stream_(blockSizeFor(settings)) {}

Conversion::Conversion(const OfType& type, const ConversionSettings& settings)
    : ofFile_(false), settings_(settings), detection_(detectTypeNamed(type.typeName)), stream_(blockSizeFor(settings)) {
  if (!detection_.type) {
    fail(FailureKind::UnknownType, detection_.extension.view());
    return;
  }
  startConverting();
  step_ = Step::ReadInput;
}

void Conversion::inputOpened(bool opened) {
  if (!opened) return fail(FailureKind::Open, inputFileName_);
  step_ = Step::ReadInput;
}

std::span<char> Conversion::readSpace(std::size_t wanted) {
  const std::span<char> space = stream_.room(wanted);
  // The file did open: holding its bytes is what failed.
  if (space.empty()) fail(FailureKind::Memory, inputFileName_);
  return space;
}

void Conversion::inputRead(std::size_t count) {
  stream_.received(count);
  if (census_) census_->take({stream_.lastReceived().data(), stream_.lastReceived().size()});
  if (!std::exchange(read_, true)) return afterFirstRead();
  advance();
}

void Conversion::inputEnded() {
  if (!stream_.ended()) return fail(FailureKind::Memory, inputFileName_);
  if (!std::exchange(read_, true)) return afterFirstRead();
  advance();
}

void Conversion::inputFailed() { fail(ofFile_ && !read_ ? FailureKind::Open : FailureKind::Read, inputFileName_); }

// A file's type is known once it has opened and been read from, as the program has always found
// them: a file that cannot be opened is reported so whatever its name. Then its output is made.
void Conversion::afterFirstRead() {
  if (!ofFile_) return advance();
  detection_ = detectFileType(inputFileName_);
  if (!detection_.type) return fail(FailureKind::UnknownType, detection_.extension.view());
  startConverting();
  if (census_) census_->take({stream_.lastReceived().data(), stream_.lastReceived().size()});
  if (!makeOutputName(inputFileName_, detection_.extensionLength, outputName_)) {
    const std::string_view stem(inputFileName_.data(), inputFileName_.size() - detection_.extensionLength);
    return fail(FailureKind::Create, stem, kOutputExtension);
  }
  step_ = Step::CreateOutput;
}

void Conversion::startConverting() {
  pass_.emplace(*detection_.type, settings_.fastPath != nullptr ? *settings_.fastPath : chosenFastPath());
  if (settings_.census) census_.emplace(*detection_.type);
}

void Conversion::outputCreated(bool created) {
  if (!created) return fail(FailureKind::Create, outputName_.view());
  advance();
}

void Conversion::outputWritten(bool written) {
  if (!written) return fail(FailureKind::Write, outputName_.view());
  advance();
}

void Conversion::outputClosed(bool closed) {
  if (!closed) return fail(FailureKind::Write, outputName_.view());
  step_ = Step::Finished;
}

// Converts what the stream holds, a batch or a part at a time, until there is output to write,
// more to read, or nothing left.
void Conversion::advance() {
  LineBatch batch;
  LinePart part;
  for (;;) {
    if (output_ = pass_->nextOutput(); !output_.empty()) {
      step_ = Step::WriteOutput;
      return;
    }
    switch (stream_.next(batch, part)) {
      case BatchStream::Next::Batch:
        if (!pass_->convertBatch(batch)) return fail(FailureKind::Memory, inputFileName_);
        if (const char* unconverted = pass_->linesHandedBack()) stream_.handBack(unconverted);
        break;
      case BatchStream::Next::Part:
        if (tooLong(part)) return fail(FailureKind::LineTooLong, inputFileName_);
        if (!pass_->convertPart(part)) return fail(FailureKind::Memory, inputFileName_);
        break;
      case BatchStream::Next::NeedInput:
        step_ = Step::ReadInput;
        return;
      case BatchStream::Next::Done:
        if (census_) census_->finish();
        step_ = ofFile_ ? Step::CloseOutput : Step::Finished;
        return;
    }
  }
}

// Only a line longer than the block comes in parts, and the block is never longer than the longest
// line allowed (blockSizeFor), so a line is measured only here.
bool Conversion::tooLong(const LinePart& part) {
  if (part.first) longLine_ = 0;
  longLine_ += part.bytes.size();
  return settings_.longestLine != 0 && longLine_ > settings_.longestLine;
}

void Conversion::fail(FailureKind kind, std::string_view name, std::string_view nameEnd) {
  // Bytes from no file are said of no file; an unknown type names itself.
  const bool named = ofFile_ || kind == FailureKind::UnknownType;
  failure_ = {kind, named ? messageOf(kind) : withoutName(messageOf(kind)), name, nameEnd};
  output_ = {};
  step_ = Step::Failed;
}

std::string_view nameOf(Conversion::Step step) {
  switch (step) {
    case Conversion::Step::OpenInput:
      return "open-input";
    case Conversion::Step::ReadInput:
      return "read-input";
    case Conversion::Step::CreateOutput:
      return "create-output";
    case Conversion::Step::WriteOutput:
      return "write-output";
    case Conversion::Step::CloseOutput:
      return "close-output";
    case Conversion::Step::Finished:
      return "finished";
    case Conversion::Step::Failed:
      break;
  }
  return "failed";
}

std::string_view nameOf(FailureKind kind) {
  switch (kind) {
    case FailureKind::Open:
      return "open";
    case FailureKind::UnknownType:
      return "unknown-type";
    case FailureKind::Create:
      return "create";
    case FailureKind::Read:
      return "read";
    case FailureKind::Write:
      return "write";
    case FailureKind::Memory:
      return "memory";
    case FailureKind::LineTooLong:
      break;
  }
  return "line-too-long";
}

std::string_view messageOf(FailureKind kind) {
  switch (kind) {
    case FailureKind::Open:
      return kFailedToOpen;
    case FailureKind::UnknownType:
      return kFailedToRecognize;
    case FailureKind::Create:
      return kFailedToCreate;
    case FailureKind::Read:
      return kFailedToRead;
    case FailureKind::Write:
      return kFailedToWrite;
    case FailureKind::Memory:
      return kOutOfMemory;
    case FailureKind::LineTooLong:
      break;
  }
  return kLineTooLong;
}

}  // namespace stpconv
