// The conversion of a whole input, batch by batch, in bounded memory.
#pragma once

#include "convert/conversion_pass.h"
#include "run/byte_stream.h"
#include "text/line_buffer.h"

namespace stpconv {

enum class StreamResult { Done, ReadFailed, WriteFailed };

/// Loads, converts and writes batch after batch, from what `buffer` already
/// holds to the end of `source`. ReadFailed when the input cannot be read
/// (or a line is too long to hold); WriteFailed when the output cannot be
/// formed or written.
[[nodiscard]] StreamResult convertStream(ByteSource& source, LineBuffer& buffer, ConversionPass& pass,
                                         ByteSink& sink);

}  // namespace stpconv
