// The conversion as the page runs it, in a web worker, and as the Node package's library runs it:
// the program's own batch loop over a file fed to it piece by piece, its output handed on batch by
// batch, and the lines the file's rule passed over, which the console never shows. The JavaScript
// side is web/worker.js for the page and node/lib/index.js for Node, reached through the module's
// object.
//
// The worker returns to its event loop between pieces: only then does the browser let go of the
// pieces it read (left to the end, a 1 GiB file's pieces held 1.5 GiB in the tab).
//
// Every call into JavaScript only hands bytes over and returns: whatever the caller does with
// them (a callback that throws, say) happens after the module's call has returned, so that no
// exception ever leaves the module's own stack half unwound.
//
// The module may grow to 4 GiB: its addresses and sizes reach JavaScript as signed 32-bit numbers,
// so each is made unsigned there (>>> 0).
#include <emscripten/emscripten.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <new>
#include <span>
#include <string_view>

#include "convert/conversion_pass.h"
#include "convert/file_type.h"
#include "convert/pass_over.h"
#include "core/convert_input.h"
#include "core/input_notes.h"
#include "core/line_census.h"
#include "core/messages.h"
#include "core/output_name.h"
#include "memory/byte_buffer.h"
#include "memory/fallible_string.h"
#include "stream/batch_stream.h"

// A batch of output: the caller copies it before the call returns.
EM_JS(void, giveOutput, (const char* bytes, std::size_t size), {
  bytes >>>= 0;
  Module.takeOutput(HEAPU8.subarray(bytes, bytes + (size >>> 0)));
});
// The conversion failed: the message, the name it is about, and what failed, by a name of its own
// ("open", "unknown-type", "create", "read", "write" or "memory").
EM_JS(void, giveFailure, (const char* message, int messageSize, const char* name, int nameSize, const char* what), {
  message >>>= 0;
  name >>>= 0;
  Module.takeFailure(HEAPU8.slice(message, message + messageSize), HEAPU8.slice(name, name + nameSize),
                     UTF8ToString(what));
});
// The conversion has begun: the output file's name.
EM_JS(void, giveOutputName, (const char* name, int size), {
  name >>>= 0;
  Module.takeOutputName(HEAPU8.slice(name, name + size));
});
// How many lines the rule passed over, then each of the first few.
EM_JS(void, givePassedOverCount, (double count), { Module.takePassedOverCount(count); });
// Each line comes with why it was passed over: as a number, in words, and by the reason's name;
// and, where a NUL ended its text, words that say so (else none).
EM_JS(void, givePassedOverLine,
      (double number, const char* text, int size, int cut, int reason, const char* why, int whySize,
       const char* name, int nameSize, const char* note, int noteSize), {
        text >>>= 0;
        why >>>= 0;
        Module.takePassedOverLine(number, HEAPU8.slice(text, text + size), cut !== 0, reason,
                                  HEAPU8.slice(why, why + whySize), UTF8ToString(name, nameSize),
                                  UTF8ToString(note, noteSize));
      });

// What a person should know of the input: the note's name, and its words.
EM_JS(void, giveNote, (const char* name, int nameSize, const char* words, int wordsSize), {
  Module.takeNote(UTF8ToString(name, nameSize), UTF8ToString(words, wordsSize));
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

/// The output, handed on as it is formed.
class PageOutput : public ByteSink {
 public:
  bool write(std::string_view bytes) override {
    if (!bytes.empty()) giveOutput(bytes.data(), bytes.size());
    return true;
  }
};

/// One file's conversion, from its first piece to its end. The caller holds it between calls.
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
  ByteBuffer piece;  // where the caller puts the next piece
  ByteString outputName;
};

/// What failed, in the program's words and by the name the JavaScript side knows it by.
struct Failure {
  std::string_view message;
  const char* what;
};
constexpr Failure kOpen{kFailedToOpen, "open"};
constexpr Failure kUnknownType{kFailedToRecognize, "unknown-type"};
constexpr Failure kCreate{kFailedToCreate, "create"};
constexpr Failure kRead{kFailedToRead, "read"};
constexpr Failure kWrite{kFailedToWrite, "write"};
constexpr Failure kMemory{kOutOfMemory, "memory"};

// Gives the failure; the conversion, if there is one, ends with it.
Conversion* fail(Conversion* conversion, Failure failure, std::string_view name) {
  giveFailure(failure.message.data(), sizeOf(failure.message), name.data(), sizeOf(name), failure.what);
  delete conversion;
  return nullptr;
}

// What a fed conversion that did not go on failed for: a fed file never fails to be read, so
// only memory can be missing.
Failure failureOf(ConversionResult result) {
  return result == ConversionResult::WriteFailed ? kWrite : result == ConversionResult::NoMemory ? kMemory : kRead;
}

// Starts converting a file of the type detected, named `inputFileName`, and gives the output
// file's name.
Conversion* begin(const FileTypeDetection& detection, std::string_view inputFileName) {
  if (!detection.type) return fail(nullptr, kUnknownType, detection.extension.view());
  ByteString heldName;
  if (!heldName.assign(inputFileName)) return fail(nullptr, kMemory, inputFileName);
  auto* conversion = new (std::nothrow) Conversion(*detection.type, std::move(heldName));
  if (conversion == nullptr || conversion->stream.start() != BatchStream::Start::Read) {
    return fail(conversion, kMemory, inputFileName);
  }
  // Named at the start, as the program creates its output before converting: the caller
  // creates it now, where it writes files.
  if (!makeOutputName(inputFileName, detection.extensionLength, conversion->outputName)) {
    return fail(conversion, kCreate, inputFileName);
  }
  giveOutputName(conversion->outputName.view().data(), sizeOf(conversion->outputName.view()));
  return conversion;
}

std::string_view bytesAt(const char* bytes, int size) { return {bytes, static_cast<std::size_t>(size)}; }

}  // namespace
}  // namespace stpconv

using namespace stpconv;

/// Starts converting the file whose name (UTF-8, `nameSize` bytes) the caller passes, once the
/// file has opened, and gives the output file's name: the conversion, to hand to every later
/// call for this file; null after a failure has been given.
extern "C" EMSCRIPTEN_KEEPALIVE Conversion* stpconv_begin(const char* name, int nameSize) {
  const std::string_view inputFileName = bytesAt(name, nameSize);
  return begin(detectFileType(inputFileName), inputFileName);
}

/// Starts converting bytes of the type `type` names (csv, in any letter case), which come from
/// no file; as stpconv_begin, but a failure names no file.
extern "C" EMSCRIPTEN_KEEPALIVE Conversion* stpconv_begin_type(const char* type, int typeSize) {
  return begin(detectTypeNamed(bytesAt(type, typeSize)), {});
}

/// Where the caller puts the next piece, of `size` bytes; null, after the failure has been
/// given and the conversion ended, when no memory can be had.
extern "C" EMSCRIPTEN_KEEPALIVE char* stpconv_piece(Conversion* c, int size) {
  if (!c->piece.reserve(static_cast<std::size_t>(size), 0)) {
    fail(c, kMemory, c->inputFileName.view());
    return nullptr;
  }
  return c->piece.data();
}

/// Converts the `size` bytes of the piece put in place: 0 when the next may come, 1 after a
/// failure has been given, which ends the conversion.
extern "C" EMSCRIPTEN_KEEPALIVE int stpconv_feed(Conversion* c, int size) {
  const std::string_view piece(c->piece.data(), static_cast<std::size_t>(size));
  c->census.take(piece);
  c->file.feed(piece);
  const ConversionResult result = convertInput(c->stream, c->pass, c->output);
  if (result != ConversionResult::Waiting) {
    fail(c, failureOf(result), c->inputFileName.view());
    return 1;
  }
  return 0;
}

/// The file `name` (UTF-8, `nameSize` bytes) could not be opened, or read at all: the failure is
/// given, in the program's words. Nothing has begun for it.
extern "C" EMSCRIPTEN_KEEPALIVE void stpconv_open_failed(const char* name, int nameSize) {
  fail(nullptr, kOpen, bytesAt(name, nameSize));
}

/// The file could not be read part-way: the failure is given, and the conversion ends.
extern "C" EMSCRIPTEN_KEEPALIVE void stpconv_unreadable(Conversion* c) { fail(c, kRead, c->inputFileName.view()); }

/// The conversion ends without a word: the caller no longer wants it.
extern "C" EMSCRIPTEN_KEEPALIVE void stpconv_abandon(Conversion* c) { delete c; }

/// The output file `name` (UTF-8, `nameSize` bytes), written where the caller writes files, could
/// not be created (`creating`) or written: the failure is given, in the program's words.
extern "C" EMSCRIPTEN_KEEPALIVE void stpconv_output_failed(int creating, const char* name, int nameSize) {
  fail(nullptr, creating != 0 ? kCreate : kWrite, bytesAt(name, nameSize));
}

/// The file has ended: converts its last line, and gives the lines passed over and the notes on
/// the input. 0 when done, 1 after a failure has been given; the conversion ends either way.
extern "C" EMSCRIPTEN_KEEPALIVE int stpconv_finish(Conversion* c) {
  c->file.end();
  const ConversionResult result = convertInput(c->stream, c->pass, c->output);
  if (result != ConversionResult::Done) {
    fail(c, failureOf(result), c->inputFileName.view());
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
  std::array<NoteWords, 4> notes;
  for (std::size_t i = 0, count = describeNotes(c->census.notes(), notes); i < count; ++i) {
    giveNote(notes[i].name.data(), sizeOf(notes[i].name), notes[i].words.view().data(), sizeOf(notes[i].words.view()));
  }
  delete c;
  return 0;
}
