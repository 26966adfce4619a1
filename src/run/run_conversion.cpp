#include "run/run_conversion.h"

#include "convert/conversion_pass.h"
#include "convert/file_type.h"
#include "run/console.h"
#include "core/convert_input.h"
#include "run/input_file.h"
#include "core/messages.h"
#include "run/output_file.h"
#include "core/output_name.h"
#include "run/platform.h"
#include "stream/batch_stream.h"
#include "memory/fallible_string.h"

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

  InputFile input;
  if (!input.open(inputFileName)) return failWith(console, kFailedToOpen, inputFileName);
  BatchStream stream(input);
  switch (stream.start()) {
    case BatchStream::Start::Read:
      break;
    case BatchStream::Start::Unreadable:  // a folder, say, which opens on some systems
      return failWith(console, kFailedToOpen, inputFileName);
    case BatchStream::Start::NoMemory:  // the file did open: holding its bytes is what failed
      return failWith(console, kOutOfMemory, inputFileName);
  }

  const FileTypeDetection detection = detectFileType(inputFileName);
  if (!detection.type) return failWith(console, kFailedToRecognize, detection.extension.view());

  const std::string_view stem = inputFileName.substr(0, inputFileName.size() - detection.extensionLength);
  ByteString outputName;
  if (!makeOutputName(inputFileName, detection.extensionLength, outputName)) {
    return failWith(console, kFailedToCreate, stem, kOutputExtension);
  }
  OutputFile output;
  if (!output.create(outputName.view(), input.fd())) return failWith(console, kFailedToCreate, outputName.view());
  if (echoWouldReachAFileOfTheRun(input, output)) console.stopEcho();

  ConversionPass pass(*detection.type);
  EchoedOutputFile sink(console, output);
  const ConversionResult result = convertInput(stream, pass, sink);
  // A file never waits: a source that did would have been read in part.
  if (result == ConversionResult::ReadFailed || result == ConversionResult::Waiting) {
    return failWith(console, kFailedToRead, inputFileName);
  }
  if (result == ConversionResult::NoMemory) return failWith(console, kOutOfMemory, inputFileName);
  input.close();
  if (result == ConversionResult::WriteFailed || !output.close()) {
    return failWith(console, kFailedToWrite, outputName.view());
  }
  return kExitStatus;
}

}  // namespace stpconv
