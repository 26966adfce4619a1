/*
 * Loads, converts and writes in one loop, passing the same two line lists to every round.
 */
#include "run/conversion_stream.h"

#include "run/input_file.h"
#include "text/encoded_lines.h"
#include "text/line_list.h"

namespace stpconv {

StreamResult convertStream(ByteSource& source, LineBuffer& buffer, ConversionPass& pass, ByteSink& sink) {
  LineList inputLines;
  EncodedLines outputLines;
  for (;;) {
    const LoadStatus status = loadInputLines(source, buffer, inputLines);
    if (status == LoadStatus::ReadFailed) return StreamResult::ReadFailed;
    if (!pass.convertFile(inputLines, outputLines) || !sink.write(outputLines.bytes())) {
      return StreamResult::WriteFailed;
    }
    // Tested only after the write, so that the lines loaded with LastLines are still converted and
    // written.
    if (status == LoadStatus::LastLines) return StreamResult::Done;
  }
}

}  // namespace stpconv
