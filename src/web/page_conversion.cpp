// The conversion as the page runs it, in a web worker, and as the Node package's library runs it:
// the program's own batch loop over a file fed to it piece by piece, its output handed on batch by
// batch, and the lines the file's rule passed over, which the console never shows. The JavaScript
// side is web/worker.js for the page and node/lib/index.js for Node, reached through the module's
// object.
//
// The worker returns to its event loop between pieces: only then does the browser let go of the
// pieces it read (left to the end, a 1 GiB file's pieces held 1.5 GiB in the tab).
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <span>
#include <string_view>

#include "convert/conversion_pass.h"
#include "convert/file_type.h"
#include "convert/pass_over.h"
#include "core/convert_input.h"
#include "core/line_census.h"
#include "core/messages.h"
#include "core/output_name.h"
#include "memory/byte_buffer.h"
#include "memory/fallible_string.h"
#include "stream/batch_stream.h"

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
// Each line comes with why it was passed over: as a number, in words, and by the reason's name;
// and, where a NUL ended its text, words that say so (else none).
EM_JS(void, givePassedOverLine,
      (double number, const char* text, int size, int cut, int reason, const char* why, int whySize,
       const char* name, int nameSize, const char* note, int noteSize), {
        Module.takePassedOverLine(number, HEAPU8.slice(text, text + size), cut !== 0, reason,
                                  HEAPU8.slice(why, why + whySize), UTF8ToString(name, nameSize),
                                  UTF8ToString(note, noteSize));
      });

namespace stpconv {
namespace {

// The page converts and hands on this much at a time, more than the program's block: every Blob
// made costs a trip to the browser's own process, whatever its size (measured: see README, "In
// the browser"). Memory stays this block's and one piece's.
constexpr std::size_t kPageBlockSize = std::size_t{16} << 20;

int sizeOf(std::string_view bytes) { return static_cast<int>(bytes.size()); }

/// The file the worker feeds, a piece at a time: each piece is read whole before the next comes.
class FedFile : public ByteSource {
 public:
  void feed(std::string_view piece) { left_ = piece; }
  void end() { ended_ = true; }
  long long readSome(std::span<char> space) override {
    if (left_.empty()) return ended_ ? 0 : kNothingYet;
    const std::size_t n = space.size() < left_.size() ? space.size() : left_.size();
    std::memcpy(space.data(), left_.data(), n);
    left_.remove_prefix(n);
    return static_cast<long long>(n);
  }

 private:
  std::string_view left_;
  bool ended_ = false;
};

/// The output, handed to the page as it is formed.
class PageOutput : public ByteSink {
 public:
  bool write(std::string_view bytes) override {
    if (!bytes.empty()) giveOutput(bytes.data(), sizeOf(bytes));
    return true;
  }
};

/// One file's conversion, from its first piece to its end. The worker holds it between calls.
struct Conversion {
  Conversion(FileType fileType, ByteString name)
      : type(fileType), inputFileName(std::move(name)), census(fileType),
        stream(file, kPageBlockSize), pass(fileType) {}
  FileType type;
  ByteString inputFileName;
  LineCensus census;
  FedFile file;
  BatchStream stream;
  ConversionPass pass;
  PageOutput output;
  ByteBuffer piece;  // where the worker puts the next piece
  ByteString outputName;
};

// Gives the failure; the conversion, if there is one, ends with it.
Conversion* fail(Conversion* conversion, std::string_view message, std::string_view name) {
  giveFailure(message.data(), sizeOf(message), name.data(), sizeOf(name));
  delete conversion;
  return nullptr;
}

}  // namespace
}  // namespace stpconv

using namespace stpconv;

/// Starts converting the file whose name (UTF-8, `nameSize` bytes) the worker passes, and gives
/// the output file's name: the conversion, to hand to every later call for this file; null after
/// a failure has been given.
extern "C" EMSCRIPTEN_KEEPALIVE Conversion* stpconv_begin(const char* name, int nameSize) {
  const std::string_view inputFileName(name, static_cast<std::size_t>(nameSize));
  const FileTypeDetection detection = detectFileType(inputFileName);
  if (!detection.type) return fail(nullptr, kFailedToRecognize, detection.extension.view());
  ByteString heldName;
  if (!heldName.assign(inputFileName)) return fail(nullptr, kFailedToRead, inputFileName);
  auto* conversion = new (std::nothrow) Conversion(*detection.type, std::move(heldName));
  // The page has no opening of its own: no memory to read a file into is a failure to read it.
  if (conversion == nullptr || conversion->stream.start() != BatchStream::Start::Read) {
    return fail(conversion, kFailedToRead, inputFileName);
  }
  // Named at the start, as the program creates its output before converting: the page writes
  // into it as the conversion goes, where it writes files.
  if (!makeOutputName(inputFileName, detection.extensionLength, conversion->outputName)) {
    return fail(conversion, kFailedToCreate, inputFileName);
  }
  giveOutputName(conversion->outputName.view().data(), sizeOf(conversion->outputName.view()));
  return conversion;
}

/// Where the worker puts the next piece, of `size` bytes; null when no memory can be had.
extern "C" EMSCRIPTEN_KEEPALIVE char* stpconv_piece(Conversion* c, int size) {
  if (!c->piece.reserve(static_cast<std::size_t>(size), 0)) return nullptr;
  return c->piece.data();
}

/// Converts the `size` bytes of the piece put in place: 0 when the next may come, 1 after a
/// failure has been given, which ends the conversion.
extern "C" EMSCRIPTEN_KEEPALIVE int stpconv_feed(Conversion* c, int size) {
  const std::string_view piece(c->piece.data(), static_cast<std::size_t>(size));
  c->census.take(piece);
  c->file.feed(piece);
  if (convertInput(c->stream, c->pass, c->output) != ConversionResult::Waiting) {
    fail(c, kFailedToRead, c->inputFileName.view());
    return 1;
  }
  return 0;
}

/// The browser could not read the file: the failure is given, and the conversion ends.
extern "C" EMSCRIPTEN_KEEPALIVE void stpconv_unreadable(Conversion* c) { fail(c, kFailedToRead, c->inputFileName.view()); }

/// The conversion ends without a word: the page no longer wants it.
extern "C" EMSCRIPTEN_KEEPALIVE void stpconv_abandon(Conversion* c) { delete c; }

/// The output file `name` (UTF-8, `nameSize` bytes), written where the page writes files, could
/// not be created (`creating`) or written: the failure is given, in the program's words.
extern "C" EMSCRIPTEN_KEEPALIVE void stpconv_output_failed(int creating, const char* name, int nameSize) {
  fail(nullptr, creating != 0 ? kFailedToCreate : kFailedToWrite, std::string_view(name, static_cast<std::size_t>(nameSize)));
}

/// The file has ended: converts its last line and gives the lines passed over. 0 when done, 1 after a failure has been given; the conversion ends either way.
extern "C" EMSCRIPTEN_KEEPALIVE int stpconv_finish(Conversion* c) {
  c->file.end();
  if (convertInput(c->stream, c->pass, c->output) != ConversionResult::Done) {
    fail(c, kFailedToRead, c->inputFileName.view());
    return 1;
  }
  c->census.finish();
  givePassedOverCount(static_cast<double>(c->census.passedOver()));
  for (const PassedOverLine& line : c->census.examples()) {
    const std::string_view why = describe(line.reason, c->type);
    const std::string_view reasonName = nameOf(line.reason);
    const std::string_view note = line.textEndsAtNul ? describeTextEndingAtNul() : std::string_view();
    givePassedOverLine(static_cast<double>(line.number), line.text.bytes, sizeOf(line.text.view()), line.text.cut ? 1 : 0,
                       static_cast<int>(line.reason), why.data(), sizeOf(why), reasonName.data(), sizeOf(reasonName),
                       note.data(), sizeOf(note));
  }
  delete c;
  return 0;
}
