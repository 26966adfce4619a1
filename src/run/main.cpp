#include <string_view>

#include "run/platform.h"
#include "run/run_conversion.h"

#if defined(_WIN32) || defined(__EMSCRIPTEN__)
#include "memory/fallible_string.h"

namespace {

// Runs with the first argument as `hold` puts it into a string of the program's own: false from
// `hold` means the name could not be held as the user gave it, and it is then never opened.
template <typename Argument, typename Hold>
int runWithFirstArgumentHeld(int argc, Argument* const* argv, Hold hold) {
  stpconv::platform::prepareProcess();
  if (argc < 2) return stpconv::runConversion({});
  stpconv::ByteString first;
  const bool heldWhole = hold(argv[1], first);
  const std::string_view name = first.view();
  return stpconv::runConversion({&name, 1}, heldWhole);
}

}  // namespace
#endif

#if defined(_WIN32)
#include "run/windows/utf.h"

// Windows hands a narrow main its arguments in the ANSI code page, which
// loses every character outside it: the wide entry point sees them all.
// Only the first argument is used, as UTF-8, the form of the program's names.
int wmain(int argc, wchar_t** argv) {
  return runWithFirstArgumentHeld(argc, argv, [](const wchar_t* wide, stpconv::ByteString& utf8) {
    return stpconv::platform::utf8FromWide(wide, utf8);
  });
}
#elif defined(__EMSCRIPTEN__)
#include "run/node_arguments.h"

// Under Node: the first argument as the system gave it, so that a name Node could not pass on
// unchanged is reported as the user wrote it, and never opened.
int main(int argc, char** argv) {
  return runWithFirstArgumentHeld(argc, argv, stpconv::platform::firstArgumentAsGiven);
}
#else
int main(int argc, char** argv) {
  stpconv::platform::prepareProcess();
  // Only the first argument is used, where it lies: a long one costs no memory.
  const std::string_view first = argc > 1 ? argv[1] : "";
  return stpconv::runConversion({&first, argc > 1 ? std::size_t{1} : std::size_t{0}});
}
#endif
