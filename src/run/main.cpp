#include <string>
#include <string_view>
#include <vector>

#include "run/platform.h"
#include "run/run_conversion.h"

#if defined(_WIN32)
// Windows hands a narrow main its arguments in the ANSI code page, which
// loses every character outside it: the wide entry point sees them all.
int wmain(int argc, wchar_t** argv) {
  stpconv::platform::prepareProcess();
  const std::vector<std::string> arguments = stpconv::platform::argumentsInUtf8(argc, argv);
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  return stpconv::runConversion(views);
}
#else
int main(int argc, char** argv) {
  stpconv::platform::prepareProcess();
  // Only the first argument is used, where it lies: a long one costs no memory.
  const std::string_view first = argc > 1 ? argv[1] : "";
  return stpconv::runConversion({&first, argc > 1 ? std::size_t{1} : std::size_t{0}});
}
#endif
