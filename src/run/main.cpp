#include <string_view>

#include "run/platform.h"
#include "run/run_conversion.h"

#if defined(_WIN32)
#include "memory/fallible_string.h"
#include "run/windows/utf.h"

// Windows hands a narrow main its arguments in the ANSI code page, which
// loses every character outside it: the wide entry point sees them all.
// Only the first argument is used, as UTF-8, the form of the program's names.
int wmain(int argc, wchar_t** argv) {
  stpconv::platform::prepareProcess();
  if (argc < 2) return stpconv::runConversion({});
  stpconv::ByteString first;
  const bool heldWhole = stpconv::platform::utf8FromWide(argv[1], first);
  const std::string_view name = first.view();
  return stpconv::runConversion({&name, 1}, heldWhole);
}
#elif defined(__EMSCRIPTEN__)
#include "memory/fallible_string.h"
#include "run/node_arguments.h"

// Under Node: the first argument as the system gave it, so that a name Node could not pass on
// unchanged is reported as the user wrote it, and never opened.
int main(int argc, char** argv) {
  stpconv::platform::prepareProcess();
  if (argc < 2) return stpconv::runConversion({});
  stpconv::ByteString first;
  const bool passable = stpconv::platform::firstArgumentAsGiven(argv[1], first);
  const std::string_view name = first.view();
  return stpconv::runConversion({&name, 1}, passable);
}
#else
int main(int argc, char** argv) {
  stpconv::platform::prepareProcess();
  // Only the first argument is used, where it lies: a long one costs no memory.
  const std::string_view first = argc > 1 ? argv[1] : "";
  return stpconv::runConversion({&first, argc > 1 ? std::size_t{1} : std::size_t{0}});
}
#endif
