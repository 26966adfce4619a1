// The conversion of a whole input, batch by batch, in bounded memory.
#pragma once

#include "convert/conversion_pass.h"
#include "core/byte_sink.h"
#include "stream/batch_stream.h"

namespace stpconv {

enum class ConversionResult { Done, ReadFailed, NoMemory, WriteFailed, Waiting };

/// Converts every batch of `stream` with `pass` and writes its output to
/// `sink`, to the end of the input. ReadFailed when the input cannot be read;
/// NoMemory when a line is too long to hold in the memory there is; WriteFailed when the output cannot be
/// written; Waiting when a fed source has nothing yet, after which a call
/// with the same stream and pass goes on where this one stopped.
[[nodiscard]] ConversionResult convertInput(BatchStream& stream, ConversionPass& pass, ByteSink& sink);

}  // namespace stpconv
