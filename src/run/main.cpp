#include <string>
#include <vector>

#include "run/platform.h"
#include "run/run_conversion.h"

#if defined(_WIN32)
// Windows hands a narrow main its arguments in the ANSI code page, which
// loses every character outside it: the wide entry point sees them all.
int wmain(int argc, wchar_t** argv) {
  stpconv::platform::prepareProcess();
  return stpconv::runConversion(stpconv::platform::argumentsInUtf8(argc, argv));
}
#else
int main(int argc, char** argv) {
  stpconv::platform::prepareProcess();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return stpconv::runConversion(arguments);
}
#endif
