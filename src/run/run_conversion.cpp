#include "run/run_conversion.h"

#include <array>

#include "core/conversion.h"
#include "core/input_notes.h"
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

// What a person at a terminal should know of a file whose output lost data (lines that end in
// LF alone lose a real character, a file in UTF-16 converts to little or nothing): a note each, on
// standard error, which scripts and pipes never see. The echo and the file are the program's
// bytes whatever the notes say. A console that closes with the program waits, as after a failure.
void tellNotes(Console& console, const LineCensus& census) {
  std::array<NoteWords, kMostNotes> notes;
  const std::size_t count = describeNotes(census.notes(), notes);
  if (count == 0) return;
  console.flush();  // the echo first
  for (std::size_t i = 0; i < count; ++i) {
    for (const std::string_view part : {std::string_view("Note: "), notes[i].words.view(), platform::kConsoleLineEnd}) {
      if (!platform::writeAll(platform::kStandardError, part)) return;
    }
  }
  if (platform::consoleClosesWithProgram()) console.waitForEnter();
}

// The conversion, driven with the program's files and console. The input stays open until the
// output is complete, as it may be the output itself through a link.
int convert(Console& console, std::string_view inputFileName) {
  const bool personReadsNotes = platform::isTerminal(platform::kStandardError);
  Conversion conversion(Conversion::OfFile{inputFileName}, {.census = personReadsNotes});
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
        if (conversion.census() != nullptr) tellNotes(console, *conversion.census());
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
