// The walk over the input's lines that applies the rule of the file's type.
#pragma once

#include "convert/fast_path.h"
#include "convert/fast_path_choice.h"
#include "convert/file_type.h"
#include "stream/line_batch.h"

namespace stpconv {

/// One pass over a whole input, fed batch by batch in file order. The output
/// is the same wherever the batches are cut: what a rule needs to know across
/// batches (whether the file's first line has been seen) is kept here, and a
/// WTW pair cut by the end of a batch is left unconverted, to open the next.
class ConversionPass {
 public:
  explicit ConversionPass(FileType fileType, const FastPath& fastPath = chosenFastPath())
      : fileType_(fileType), fastPath_(fastPath) {}

  /// Converts the lines of `batch` where they lie.
  [[nodiscard]] ConvertedBatch convertBatch(const LineBatch& batch);

 private:
  [[nodiscard]] ConvertedBatch convertKeyValueLines(const LineBatch& batch, char separator) const;
  [[nodiscard]] ConvertedBatch convertZtpLines(const LineBatch& batch);
  [[nodiscard]] ConvertedBatch convertWtwLines(const LineBatch& batch) const;

  FileType fileType_;
  const FastPath& fastPath_;
  bool atFirstLine_ = true;
};

}  // namespace stpconv
