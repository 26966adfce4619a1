#include "run/run_conversion.h"

#include <string_view>

#include "convert/conversion_pass.h"
#include "convert/file_type.h"
#include "run/console.h"
#include "run/conversion_stream.h"
#include "run/input_file.h"
#include "run/output_file.h"
#include "run/platform.h"

namespace stpconv {
namespace {

constexpr std::string_view kFailedToOpen = "FAILED TO OPEN FILE: ";
constexpr std::string_view kFailedToRecognize = "FAILED TO RECOGNIZE FILE TYPE: ";
constexpr std::string_view kFailedToCreate = "FAILED TO CREATE FILE : ";
constexpr std::string_view kFailedToRead = "FAILED TO READ FILE: ";
constexpr std::string_view kFailedToWrite = "FAILED TO WRITE FILE : ";

// Scripts rely on the status being 0 whatever happens; the message says what did.
constexpr int kExitStatus = 0;

int failWith(Console& console, std::string_view message, std::string_view subject) {
  console.print(message);
  console.printName(subject);
  waitForEnter(console);
  return kExitStatus;
}

// Echoing into the input would feed it with its own output, and echoing into
// the output file would write the conversion into it twice.
bool echoWouldReachAFileOfTheRun(const InputFile& input, const OutputFile& output) {
  return platform::isSameRegularFile(input.fd(), platform::kStandardOutput) ||
         platform::isSameRegularFile(output.fd(), platform::kStandardOutput);
}

}  // namespace

int runConversion(std::span<const std::string> arguments) {
  Console console(platform::kStandardInput, platform::kStandardOutput);
  const std::string inputFileName = arguments.empty() ? promptForFileName(console) : arguments.front();

  // A directory opens on some systems and fails only when read: reading the
  // first block here makes every name that cannot be read fail as unopenable.
  InputFile input;
  LineBuffer buffer;
  if (!input.open(inputFileName) || !readMore(input, buffer)) return failWith(console, kFailedToOpen, inputFileName);

  const FileTypeDetection detection = detectFileType(inputFileName);
  if (!detection.type) return failWith(console, kFailedToRecognize, detection.extension);

  const std::string outputName = makeOutputName(inputFileName, detection.extensionLength);
  OutputFile output;
  if (!output.create(outputName, input.fd())) return failWith(console, kFailedToCreate, outputName);
  if (echoWouldReachAFileOfTheRun(input, output)) console.stopEcho();

  ConversionPass pass(*detection.type);
  EchoedOutputFile sink(console, output);
  const StreamResult result = convertStream(input, buffer, pass, sink);
  if (result == StreamResult::ReadFailed) return failWith(console, kFailedToRead, inputFileName);
  input.close();
  if (result == StreamResult::WriteFailed || !output.close()) return failWith(console, kFailedToWrite, outputName);
  return kExitStatus;
}

}  // namespace stpconv
