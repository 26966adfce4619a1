/*
 * Pulls batches from the stream, writes what the pass makes of each, and returns the unconverted
 * part before asking for more.
 */
#include "run/convert_input.h"

namespace stpconv {

ConversionResult convertInput(BatchStream& stream, ConversionPass& pass, ByteSink& sink) {
  LineBatch batch;
  for (;;) {
    switch (stream.next(batch, pass.placement())) {
      case BatchStream::Next::Batch:
        // Leaves the switch, not the loop: the batch is converted below.
        break;
      case BatchStream::Next::ReadFailed:
        return ConversionResult::ReadFailed;
      case BatchStream::Next::NoRoom:
        return ConversionResult::WriteFailed;
    }
    const ConvertedBatch converted = pass.convertBatch(batch);
    if (!sink.write(converted.output)) return ConversionResult::WriteFailed;
    if (batch.holdsLastLine()) return ConversionResult::Done;
    stream.handBack(converted.unconverted);
  }
}

}  // namespace stpconv
