// Under Node, the program's arguments come as text: Node decodes the bytes the system gave it as
// UTF-8, replacing what is not, and the program gets them encoded again. A name whose bytes are
// not UTF-8 would arrive changed, and could name another file.
#pragma once

#include "memory/fallible_string.h"

namespace stpconv::platform {

/// The first argument's bytes as the system gave them to Node, where it tells them (Linux does),
/// else as the program got them (`converted`). False when those bytes are not what the program's
/// files would be opened by, when the system does not tell them and `converted` holds what Node
/// puts for bytes that are not UTF-8 (U+FFFD), or when no memory can be had to hold them: the
/// name cannot be passed.
[[nodiscard]] bool firstArgumentAsGiven(const char* converted, ByteString& bytes);

}  // namespace stpconv::platform
