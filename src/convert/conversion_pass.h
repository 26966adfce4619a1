// The walk over the input's lines that applies the rule of the file's type.
#pragma once

#include <cstddef>
#include <string_view>

#include "convert/fast_path.h"
#include "convert/fast_path_choice.h"
#include "convert/file_type.h"
#include "convert/output_pieces.h"
#include "convert/rules.h"
#include "memory/byte_buffer.h"
#include "memory/held_bytes.h"
#include "stream/line_batch.h"

namespace stpconv {

/// One pass over a whole input, fed batch by batch, and a line too long for
/// a batch part by part, in file order. The output is the same wherever the
/// batches and parts are cut: what a rule needs to know across them (whether
/// the file's first line has been seen, a WTW pair's first line waiting for
/// its second, the key of a long line whose value is still coming) is kept
/// here, the bytes it needs held apart from the block.
class ConversionPass {
 public:
  explicit ConversionPass(FileType fileType, const FastPath& fastPath = chosenFastPath())
      : fileType_(fileType), separator_(separatorOf(fileType)), fastPath_(fastPath) {}
  ConversionPass(const ConversionPass&) = delete;
  ConversionPass& operator=(const ConversionPass&) = delete;

  /// Converts the lines of `batch` where they lie. False when no memory can
  /// be had for what a pair that a long line opened needs to close it.
  [[nodiscard]] bool convertBatch(const LineBatch& batch);
  /// Where the lines of the last batch begin that it left unconverted, for
  /// the stream to hand back (a WTW pair's first line, whose second is still
  /// to come, and which opens the next batch); null when there are none.
  [[nodiscard]] const char* linesHandedBack() const { return handedBack_; }
  /// Converts a part of a line longer than the block. False when no memory
  /// can be had to hold what its output still needs.
  [[nodiscard]] bool convertPart(const LinePart& part);
  /// The next piece of the output of the last batch or part converted; empty
  /// once all of it has been taken. A piece stays valid until the next call.
  [[nodiscard]] std::string_view nextOutput() { return output_.next(); }

 private:
  // What is known of a long line as its parts come. Its text ends at its
  // first NUL; whatever follows is ignored.
  enum class Phase {
    Message,      // ZTP's event message: its text is streamed
    Key,          // the bytes before the separator are held
    AfterKey,     // the separator has come after a key long enough: a pair if a byte follows it
    Value,        // the value is streamed
    FirstOfPair,  // WTW: the line is held, to open a pair
    SecondOfPair, // WTW: the line is streamed, the pair's first line after it
    PassedOver,   // the line has no output
  };

  static constexpr std::size_t kNoSlot = 2;

  void startStep();
  void convertKeyValueLines(const LineBatch& batch);
  void convertZtpLines(const LineBatch& batch);
  [[nodiscard]] bool convertWtwLines(const LineBatch& batch);
  [[nodiscard]] bool closePairWith(std::string_view secondLine);
  [[nodiscard]] bool holdHandedBackLine(std::string_view lines);
  [[nodiscard]] bool holdFirstLine(std::string_view firstLine);
  // A slot that holds neither the pair open nor the pair whose output is still to be written.
  [[nodiscard]] std::size_t freeSlot() const { return openSlot_ == 0 || writtenSlot_ == 0 ? 1 : 0; }

  void startLongLine();
  [[nodiscard]] bool takeLongLineText(std::string_view text);
  [[nodiscard]] bool takeKey(std::string_view text);
  void takeValueStart(std::string_view text);
  void stream(std::string_view text);
  void endLongLine(bool endsInput);

  FileType fileType_;
  char separator_;
  const FastPath& fastPath_;
  bool atFirstLine_ = true;
  OutputPieces output_;
  const char* handedBack_ = nullptr;

  // WTW: a pair's first line, held while its second is to come when it was
  // too long for a batch (or its second is), in one of two slots: the pair a
  // step closes is written from one while the next pair's first line is held
  // in the other. A short one is handed back to open the next batch instead.
  HeldBytes firstLines_[2];
  std::size_t openSlot_ = kNoSlot;     // the slot of the pair open, if one is
  std::size_t writtenSlot_ = kNoSlot;  // the slot of the pair the last step closed, until written
  ByteBuffer closingLine_;             // the second line's body and TAB, of a pair a batch closes

  // The line longer than the block being converted, if one is.
  Phase phase_ = Phase::PassedOver;
  bool textEnded_ = false;   // a NUL has ended its text
  HeldBytes key_;            // its key, while its value is to come or, in ZTP, to be written before it
  bool releaseKey_ = false;  // the key is needed no more once the output that holds it is written
  // The text streamed is written a byte behind what has come, since a line's last character is
  // dropped: that byte waits in one of two places, the one written from while the other fills.
  char carried_[2] = {};
  std::size_t carriedAt_ = 0;
  bool carrying_ = false;
};

}  // namespace stpconv
