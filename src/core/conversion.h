// One conversion, from its input's name (or type) to its last output byte, as a machine that
// does no I/O of its own: it says what its caller is to do next, and its caller says how that
// went. The program's run, the page's worker and the Node library each drive it with their own
// files and streams, so the order of the steps, what each failure is and how it is worded live
// here once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "convert/conversion_pass.h"
#include "convert/file_type.h"
#include "core/line_census.h"
#include "memory/fallible_string.h"
#include "stream/batch_stream.h"

namespace stpconv {

/// What a conversion may fail for, each with a message of its own (core/messages.h).
enum class FailureKind { Open, UnknownType, Create, Read, Write, Memory, LineTooLong };

/// How a conversion is run: by its caller, not by the file.
struct ConversionSettings {
  /// The most read at a time, the largest batch, and the longest line held whole: a longer one
  /// is converted in parts.
  std::size_t blockSize = BatchStream::kBlockSize;
  /// Whether to note the lines the rule passes over and what to know of the input's bytes.
  bool census = false;
  /// The longest line, in bytes before its LF, that may be converted; 0 for any. A longer line
  /// fails the conversion (FailureKind::LineTooLong): for callers that take untrusted input.
  std::uint64_t longestLine = 0;
  /// The build of the fast path to convert with: the processor's fastest, but for tests.
  const FastPath* fastPath = nullptr;
};

/// Why a conversion failed, in the program's words: the message, then the name it is about (the
/// input's, the output's, or the extension), in one or two pieces.
struct ConversionFailure {
  FailureKind kind = FailureKind::Open;
  std::string_view message;
  std::string_view name;
  std::string_view nameEnd;
};

class Conversion {
 public:
  /// What the caller is to do next.
  enum class Step {
    OpenInput,     // open the input file, then inputOpened()
    ReadInput,     // read into readSpace(), then inputRead(), inputEnded() or inputFailed()
    CreateOutput,  // create (or empty) the file outputName(), then outputCreated()
    WriteOutput,   // write output(), then outputWritten()
    CloseOutput,   // close the output file, then outputClosed()
    Finished,      // the conversion is complete
    Failed,        // see failure()
  };

  /// A file, named `inputFileName`: its type from its name's extension, once it has opened and
  /// its first bytes have been read, and its output a file named after it. The name must stay
  /// where it is while the conversion lasts.
  struct OfFile {
    std::string_view inputFileName;
  };
  /// Bytes of the type `typeName` names (csv, in any letter case) from no file and to none: the
  /// caller takes their output as it comes. A type named wrongly fails at once.
  struct OfType {
    std::string_view typeName;
  };

  explicit Conversion(const OfFile& file, const ConversionSettings& settings = {});
  explicit Conversion(const OfType& type, const ConversionSettings& settings = {});
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  [[nodiscard]] Step step() const { return step_; }

  /// OpenInput: whether the input opened.
  void inputOpened(bool opened);

  /// ReadInput: where the next read goes, up to `wanted` bytes (at least one). Empty when no
  /// memory can be had for it: the conversion has then failed.
  [[nodiscard]] std::span<char> readSpace(std::size_t wanted = SIZE_MAX);
  /// ReadInput: the read put `count` bytes, at least one, at the start of the read space.
  void inputRead(std::size_t count);
  /// ReadInput: the input has ended.
  void inputEnded();
  /// ReadInput: the input could not be read. Its first read failing, a file fails to open: a
  /// folder, say, opens on some systems and fails only when read.
  void inputFailed();
  /// ReadInput: the conversion waits for its input: memory beyond what it still holds (its
  /// unfinished line) goes back, for callers that keep many conversions open.
  void releaseSpareMemory() { stream_.releaseSpareMemory(); }

  /// CreateOutput, and after: the output file's name.
  [[nodiscard]] std::string_view outputName() const { return outputName_.view(); }
  /// CreateOutput: whether the output file was created.
  void outputCreated(bool created);

  /// WriteOutput: the bytes to write, valid until the next call.
  [[nodiscard]] std::string_view output() const { return output_; }
  /// WriteOutput: whether every byte was written.
  void outputWritten(bool written);

  /// CloseOutput: whether the output file closed with every byte in it.
  void outputClosed(bool closed);

  /// Failed: why.
  [[nodiscard]] const ConversionFailure& failure() const { return failure_; }
  /// Finished: the lines passed over and the notes on the input, when asked for; else null.
  [[nodiscard]] const LineCensus* census() const { return census_ ? &*census_ : nullptr; }
  /// The type converted, once known.
  [[nodiscard]] std::optional<FileType> type() const { return detection_.type; }

 private:
  void afterFirstRead();
  void startConverting();
  void advance();
  void fail(FailureKind kind, std::string_view name, std::string_view nameEnd = {});
  [[nodiscard]] bool tooLong(const LinePart& part);

  std::string_view inputFileName_;
  bool ofFile_;
  ConversionSettings settings_;
  FileTypeDetection detection_;
  BatchStream stream_;
  std::optional<ConversionPass> pass_;
  std::optional<LineCensus> census_;
  ByteString outputName_;
  Step step_ = Step::OpenInput;
  bool read_ = false;  // some read has come back
  std::uint64_t longLine_ = 0;  // the bytes of the long line being converted, so far
  std::string_view output_;
  ConversionFailure failure_;
};

/// The name of a step, for code outside C++ ("open-input", "read-input", ...).
[[nodiscard]] std::string_view nameOf(Conversion::Step step);
/// The name of a failure's kind, for code outside C++ ("open", "unknown-type", ...).
[[nodiscard]] std::string_view nameOf(FailureKind kind);
/// The message of a failure's kind, before the name it is about.
[[nodiscard]] std::string_view messageOf(FailureKind kind);

}  // namespace stpconv
