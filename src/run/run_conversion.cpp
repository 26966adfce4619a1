#include "run/run_conversion.h"

#include "core/conversion.h"
#include "core/messages.h"
#include "memory/fallible_string.h"
#include "run/console.h"
#include "run/input_file.h"
#include "run/output_file.h"
#include "run/platform.h"

namespace stpconv {
namespace {

// Scripts rely on the status being 0 whatever happens; the message says what did.
constexpr int kExitStatus = 0;

// The message, then the name it is about, in one or two pieces.
int failWith(Console& console, std::string_view message, std::string_view name, std::string_view nameEnd = {}) {
  console.print(message);
  console.printName(name);
  if (!nameEnd.empty()) console.printName(nameEnd);
  console.waitForEnter();
  return kExitStatus;
}

// Echoing into the input would feed it with its own output, and echoing into
// the output file would write the conversion into it twice.
bool echoWouldReachAFileOfTheRun(const InputFile& input, const OutputFile& output) {
  return platform::isSameRegularFile(input.fd(), platform::kStandardOutput) ||
         platform::isSameRegularFile(output.fd(), platform::kStandardOutput);
}

// One read into the conversion's space: a file never waits, so a read either brings bytes, ends
// the file, or fails.
void readInto(Conversion& conversion, InputFile& input) {
  const std::span<char> space = conversion.readSpace();
  if (space.empty()) return;  // no memory for it: the conversion has failed
  const long long n = input.readSome(space);
  if (n > 0) {
    conversion.inputRead(static_cast<std::size_t>(n));
  } else if (n == 0) {
    conversion.inputEnded();
  } else {
    conversion.inputFailed();
  }
}

// The conversion, driven with the program's files and console. The input stays open until the
// output is complete, as it may be the output itself through a link.
int convert(Console& console, std::string_view inputFileName) {
  Conversion conversion(Conversion::OfFile{inputFileName});
  InputFile input;
  OutputFile output;
  EchoedOutputFile sink(console, output);
  for (;;) {
    switch (conversion.step()) {
      case Conversion::Step::OpenInput:
        conversion.inputOpened(input.open(inputFileName));
        break;
      case Conversion::Step::ReadInput:
        readInto(conversion, input);
        break;
      case Conversion::Step::CreateOutput: {
        const bool created = output.create(conversion.outputName(), input.fd());
        if (created && echoWouldReachAFileOfTheRun(input, output)) console.stopEcho();
        conversion.outputCreated(created);
        break;
      }
      case Conversion::Step::WriteOutput:
        conversion.outputWritten(sink.write(conversion.output()));
        break;
      case Conversion::Step::CloseOutput:
        input.close();
        conversion.outputClosed(output.close());
        break;
      case Conversion::Step::Finished:
        return kExitStatus;
      case Conversion::Step::Failed: {
        const ConversionFailure& failure = conversion.failure();
        return failWith(console, failure.message, failure.name, failure.nameEnd);
      }
    }
  }
}

}  // namespace

int runConversion(std::span<const std::string_view> arguments, bool firstArgumentHeldWhole) {
  Console console(platform::kStandardInput, platform::kStandardOutput);
  ByteString typedName;
  std::string_view inputFileName;
  bool heldWhole = firstArgumentHeldWhole;
  if (!arguments.empty()) {
    inputFileName = arguments.front();
  } else {
    heldWhole = promptForFileName(console, typedName);
    inputFileName = typedName.view();
  }
  // A part of a name might name another file: it is never opened.
  if (!heldWhole) return failWith(console, kFailedToOpen, inputFileName);
  return convert(console, inputFileName);
}

}  // namespace stpconv
