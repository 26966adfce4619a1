// The conversion as the page runs it, in a web worker: the program's own batch loop over a file
// that the browser reads in pieces, its output handed to the page batch by batch, and the lines
// the file's rule passed over, which the console never shows. The worker's side is
// web/worker.js, reached through the module's object.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <span>
#include <string_view>

#include "convert/conversion_pass.h"
#include "convert/file_type.h"
#include "memory/byte_string.h"
#include "run/convert_input.h"
#include "run/messages.h"
#include "run/output_name.h"
#include "stream/batch_stream.h"
#include "web/line_census.h"

// Reads up to `room` bytes of the file into `into`: the count, 0 at its end, -1 when the browser
// cannot read it.
EM_JS(int, readFromFile, (char* into, int room), {
  const bytes = Module.readFile(room);
  if (bytes === null) return -1;
  HEAPU8.set(bytes, into);
  return bytes.length;
});
// A batch of output: the worker copies it before the call returns.
EM_JS(void, giveOutput, (const char* bytes, int size), { Module.takeOutput(HEAPU8.subarray(bytes, bytes + size)); });
// The conversion failed: the message, and the name it is about.
EM_JS(void, giveFailure, (const char* message, int messageSize, const char* name, int nameSize), {
  Module.takeFailure(HEAPU8.slice(message, message + messageSize), HEAPU8.slice(name, name + nameSize));
});
// The conversion is done: the output file's name.
EM_JS(void, giveOutputName, (const char* name, int size), { Module.takeOutputName(HEAPU8.slice(name, name + size)); });
// How many lines the rule passed over, then each of the first few.
EM_JS(void, givePassedOverCount, (double count), { Module.takePassedOverCount(count); });
EM_JS(void, givePassedOverLine, (double number, const char* text, int size, int cut, int reason), {
  Module.takePassedOverLine(number, HEAPU8.slice(text, text + size), cut !== 0, reason);
});

namespace stpconv {
namespace {

// The largest read asked of the browser at a time: the block's room, at most.
constexpr std::size_t kLargestRead = std::size_t{1} << 30;

// The page reads, converts and hands on this much at a time, more than the program's block:
// every read of a File and every Blob made costs a trip to the browser's own process, whatever
// its size (measured: see README, "In the browser"). Memory stays this block's.
constexpr std::size_t kPageBlockSize = std::size_t{16} << 20;

int sizeOf(std::string_view bytes) { return static_cast<int>(bytes.size()); }

/// The file the page handed over, as the browser reads it; every piece read is counted line by
/// line before the conversion rewrites it.
class PageFile : public ByteSource {
 public:
  explicit PageFile(LineCensus& census) : census_(census) {}
  long long readSome(std::span<char> space) override {
    const int room = static_cast<int>(space.size() < kLargestRead ? space.size() : kLargestRead);
    const int n = readFromFile(space.data(), room);
    if (n > 0) census_.take({space.data(), static_cast<std::size_t>(n)});
    return n;
  }

 private:
  LineCensus& census_;
};

/// The output, handed to the page as it is formed.
class PageOutput : public ByteSink {
 public:
  bool write(std::string_view bytes) override {
    if (!bytes.empty()) giveOutput(bytes.data(), sizeOf(bytes));
    return true;
  }
};

int fail(std::string_view message, std::string_view name) {
  giveFailure(message.data(), sizeOf(message), name.data(), sizeOf(name));
  return 1;
}

}  // namespace
}  // namespace stpconv

/// Converts the file whose name (UTF-8, `nameSize` bytes) the page passes, to its end, as the
/// program would: 0 when done, 1 after a failure has been given.
extern "C" EMSCRIPTEN_KEEPALIVE int stpconv_convert(const char* name, int nameSize) {
  using namespace stpconv;
  const std::string_view inputFileName(name, static_cast<std::size_t>(nameSize));
  const FileTypeDetection detection = detectFileType(inputFileName);
  if (!detection.type) return fail(kFailedToRecognize, detection.extension.view());
  ByteString outputName;
  if (!makeOutputName(inputFileName, detection.extensionLength, outputName)) {
    return fail(kFailedToCreate, inputFileName);
  }

  LineCensus census(*detection.type);
  PageFile file(census);
  BatchStream stream(file, kPageBlockSize);
  // The page has no opening of its own: the browser not reading a file is a failure to read it.
  if (stream.start() != BatchStream::Start::Read) return fail(kFailedToRead, inputFileName);
  ConversionPass pass(*detection.type);
  PageOutput output;
  if (convertInput(stream, pass, output) != ConversionResult::Done) return fail(kFailedToRead, inputFileName);

  census.finish();
  giveOutputName(outputName.view().data(), sizeOf(outputName.view()));
  givePassedOverCount(static_cast<double>(census.passedOver()));
  for (const PassedOverLine& line : census.examples()) {
    givePassedOverLine(static_cast<double>(line.number), line.text, static_cast<int>(line.textSize), line.cut ? 1 : 0,
                       static_cast<int>(line.reason));
  }
  return 0;
}
