// The lines a file's rule passes over, which the console never shows: for the page, and any
// front end that tells its user why a line gave nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "convert/file_type.h"
#include "convert/pass_over.h"
#include "convert/rules.h"
#include "core/input_notes.h"

namespace stpconv {

/// The first bytes of a line as read (without its LF), as many as are shown.
struct ShownText {
  static constexpr std::size_t kMostBytes = 200;
  char bytes[kMostBytes] = {};
  std::size_t size = 0;
  bool cut = false;  // the line is longer than what is shown
  [[nodiscard]] std::string_view view() const { return {bytes, size}; }
};

/// A line the rule passed over: its number (the first is 1), its first bytes, and why.
struct PassedOverLine {
  std::uint64_t number = 0;
  ShownText text;
  PassOverReason reason = PassOverReason::NoSeparator;
  bool textEndsAtNul = false;  // a NUL ended its text: the rules never saw what follows it
};

/// Follows the input's bytes as they are read, line by line, and notes the
/// lines that the file's rule passes over: how many, and the first few. It
/// asks the rules themselves (convert/rules.h, whyNoPair) of each line,
/// which it knows by its length and where its first NUL and first separator
/// stand, so that a line of any length costs no memory; it finds those 64
/// bytes at a time, and copies a line's first bytes only when it may show
/// them. The empty line after a file's last LF (and an empty file's one line)
/// is no line anyone wrote: passing it over is not counted.
class LineCensus {
 public:
  static constexpr std::size_t kExamples = 10;

  explicit LineCensus(FileType type);

  /// Takes the next bytes of the input. They need stay valid only during the call.
  void take(std::string_view bytes);
  /// The input has ended: its last line is complete.
  void finish();

  [[nodiscard]] std::uint64_t passedOver() const { return passedOver_; }
  /// The first of the lines passed over, up to kExamples, in file order.
  [[nodiscard]] std::span<const PassedOverLine> examples() const { return {examples_, exampleCount_}; }
  /// What else a person should know of the input, from what has been taken so far.
  [[nodiscard]] InputNotes notes() const;

 private:
  // What is known of a line being read.
  struct Line {
    std::uint64_t number = 0;
    std::size_t size = 0;                              // bytes so far
    std::size_t textSize = std::string_view::npos;     // before the first NUL, once one is met
    std::size_t separatorAt = std::string_view::npos;  // the first separator before any NUL
    const char* here = nullptr;     // where its bytes in the bytes taken now begin, until kept
    const char* hereEnd = nullptr;  // and end, once it has ended (else where those bytes do)
    ShownText shown;                                   // its first bytes, once they are copied
  };

  void takeChunk(const char* chunk, std::size_t size, const char* at);
  [[nodiscard]] bool keepsEveryLineEnding(std::uint64_t separators, std::uint64_t lineEnds) const;
  void keptLines(std::size_t count, const char* here);
  void takeLinePart(std::uint64_t nuls, std::uint64_t separators, std::size_t from, std::size_t to);
  void endLine(bool last, const char* end);
  void startLine(std::uint64_t number, const char* here);
  void keepShown(Line& line, const char* end);
  void passOver(Line& line, PassOverReason reason);
  [[nodiscard]] bool examplesWanted() const { return exampleCount_ < kExamples; }

  FileType type_;
  char separator_;
  // The line being read, and (WTW) the first line of a pair waiting for its second: two slots
  // that change roles when a line opens a pair, so that no line is copied.
  Line lines_[2];
  std::size_t current_ = 0;
  WtwPairing pairing_;
  std::uint64_t passedOver_ = 0;
  PassedOverLine examples_[kExamples];
  std::size_t exampleCount_ = 0;
  FileStart start_;
  std::uint64_t linesEndingInLfAlone_ = 0;
  std::uint64_t crsAlone_ = 0;
  std::uint64_t linesEndingAtNul_ = 0;
  bool lastByteWasCr_ = false;  // the byte before the next one taken is a CR
};

}  // namespace stpconv
