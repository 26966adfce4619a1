#include "core/convert_input.h"

namespace stpconv {

ConversionResult convertInput(BatchStream& stream, ConversionPass& pass, ByteSink& sink) {
  LineBatch batch;
  for (;;) {
    if (!stream.next(batch)) {
      if (stream.waiting()) return ConversionResult::Waiting;
      return stream.outOfMemory() ? ConversionResult::NoMemory : ConversionResult::ReadFailed;
    }
    const ConvertedBatch converted = pass.convertBatch(batch);
    if (!sink.write(converted.output)) return ConversionResult::WriteFailed;
    if (batch.holdsLastLine()) return ConversionResult::Done;
    stream.handBack(converted.unconverted);
  }
}

}  // namespace stpconv
