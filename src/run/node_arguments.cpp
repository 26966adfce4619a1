#include "run/node_arguments.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

// Linux keeps a process's arguments as given, NUL-separated, in /proc/self/cmdline: the user's
// are its last ones (Node's own options and the script come before them). The first of them is
// copied into memory malloc gives, its size put at `size`; null where the system does not tell,
// or the file does not agree with what Node gave.
EM_JS(char*, firstArgumentFromSystem, (int* size), {
  try {
    const given = process.argv.length - 2;
    if (given < 1) return 0;
    const words = require('fs').readFileSync('/proc/self/cmdline');
    const ends = [];
    for (let at = words.indexOf(0); at !== -1; at = words.indexOf(0, at + 1)) ends.push(at);
    if (ends.length < given + 1) return 0;
    const begin = ends[ends.length - given - 1] + 1;
    const first = words.subarray(begin, ends[ends.length - given]);
    if (first.toString('utf8') !== process.argv[2]) return 0;
    const bytes = _malloc(first.length + 1);
    if (bytes === 0) return 0;
    HEAPU8.set(first, bytes >>> 0);
    HEAP32[size >>> 2] = first.length;
    return bytes;
  } catch (error) {
    return 0;
  }
});

namespace stpconv::platform {

namespace {

// What Node puts where a byte was not UTF-8: U+FFFD, in UTF-8.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace

bool firstArgumentAsGiven(const char* converted, ByteString& bytes) {
  int size = 0;
  char* const fromSystem = firstArgumentFromSystem(&size);
  if (fromSystem == nullptr) {
    // The system's bytes are not known (another system, or Node's --title rewrote them): a name
    // Node may have changed is not the user's, and is never opened.
    const bool held = bytes.assign(converted);
    return held && bytes.view().find(kReplacementCharacter) == std::string_view::npos;
  }
  const std::string_view given(fromSystem, static_cast<std::size_t>(size));
  // Node's files take names as text too: the bytes the program has are the ones a name reaches
  // the system with.
  const bool passable = given == converted;
  const bool held = bytes.assign(given);
  std::free(fromSystem);
  return passable && held;
}

}  // namespace stpconv::platform
