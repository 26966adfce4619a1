// The walk over the input's lines that applies the rule of the file's type.
#pragma once

#include "convert/fast_path.h"
#include "convert/file_type.h"
#include "text/encoded_lines.h"
#include "text/line_list.h"

namespace stpconv {

/// One pass over a whole input, fed batch by batch in file order. The output
/// is the same wherever the batches are cut: what a rule needs to know across
/// batches (whether the file's first line has been seen) is kept here, and a
/// WTW pair cut by the end of a batch is handed back whole to the next.
class ConversionPass {
 public:
  explicit ConversionPass(FileType fileType, const FastPath& fastPath = chosenFastPath())
      : fileType_(fileType), fastPath_(fastPath) {}

  /// Converts the next batch of lines into `outputLines`, rewriting the
  /// lines where they lie when the output fits there. False when no memory
  /// can be had to form the output.
  [[nodiscard]] bool convertFile(LineList& inputLines, EncodedLines& outputLines);

 private:
  void convertKeyValueLines(const LineList& inputLines, char separator, EncodedLines& outputLines) const;
  [[nodiscard]] bool convertZtpLines(const LineList& inputLines, EncodedLines& outputLines);
  [[nodiscard]] bool convertWtwLines(LineList& inputLines, EncodedLines& outputLines) const;

  FileType fileType_;
  const FastPath& fastPath_;
  bool atFirstLine_ = true;
};

}  // namespace stpconv
