// The engine for JavaScript: the conversion (core/conversion.h) compiled to WebAssembly, for the
// page's worker (web/) and the Node library (node/), which drive it through one JavaScript
// module, src/web/driver.js. The module never calls into JavaScript: every call takes what the
// driver did and answers with a record of what to do next (records.h), which stays valid until
// the next call for the same conversion. So any number of conversions can be open at once, each
// a pointer the driver holds, and nothing a caller's code does (throw, wait) can happen inside a
// call.
//
// The module may grow to 4 GiB: its addresses and sizes are unsigned 32-bit numbers, which the
// driver reads as such.
#include <emscripten/emscripten.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>

#include "convert/pass_over.h"
#include "core/conversion.h"
#include "core/input_notes.h"
#include "memory/fallible_string.h"
#include "web/records.h"

namespace stpconv::web {
namespace {

/// A conversion as the driver holds it: the conversion, the name it converts (the driver's copy
/// is freed once it has been handed over), and the records it answers with.
struct ModuleConversion {
  ModuleConversion(ByteString heldName, const ConversionSettings& settings)
      : name(std::move(heldName)), conversion(Conversion::OfFile{name.view()}, settings) {}
  ModuleConversion(std::string_view typeName, const ConversionSettings& settings)
      : conversion(Conversion::OfType{typeName}, settings) {}

  ByteString name;
  Conversion conversion;
  StepRecord step;
  SummaryRecord summary;
  LineRecord line;
  NoteRecord note;
  std::array<NoteWords, kMostNotes> notes;
  std::size_t noteCount = 0;
};

ConversionSettings settingsOf(const SettingsRecord& record) {
  return {.blockSize = record.blockBytes, .census = record.census != 0,
          .longestLine = static_cast<std::uint64_t>(record.longestLine)};
}

std::string_view bytesAt(const char* bytes, std::size_t size) { return {bytes, size}; }

// Fills the step record from where the conversion stands.
StepRecord* answer(ModuleConversion* c, std::string_view bytes = {}) {
  const Conversion& conversion = c->conversion;
  StepRecord& step = c->step;
  step = {.step = static_cast<std::uint32_t>(conversion.step())};
  switch (conversion.step()) {
    case Conversion::Step::CreateOutput:
      step.bytes = bytesOf(conversion.outputName());
      break;
    case Conversion::Step::WriteOutput:
      step.bytes = bytesOf(conversion.output());
      break;
    case Conversion::Step::ReadInput:
      step.bytes = bytesOf(bytes);
      break;
    case Conversion::Step::Failed: {
      const ConversionFailure& failure = conversion.failure();
      step.bytes = bytesOf(failure.message);
      step.failureKind = static_cast<std::uint32_t>(failure.kind);
      step.name = bytesOf(failure.name);
      step.nameEnd = bytesOf(failure.nameEnd);
      break;
    }
    case Conversion::Step::OpenInput:
    case Conversion::Step::CloseOutput:
    case Conversion::Step::Finished:
      break;
  }
  return &step;
}

}  // namespace
}  // namespace stpconv::web

using namespace stpconv;
using namespace stpconv::web;

/// Starts converting the file named `name` (`size` bytes, copied): its first step is to open
/// it. Null when no memory can be had for it.
extern "C" EMSCRIPTEN_KEEPALIVE ModuleConversion* stpconv_open_file(const char* name, std::size_t size,
                                                                    const SettingsRecord* settings) {
  ByteString held;
  if (!held.assign(bytesAt(name, size))) return nullptr;
  return new (std::nothrow) ModuleConversion(std::move(held), settingsOf(*settings));
}

/// Starts converting bytes of the type `type` names (`size` bytes: csv, in any letter case), from
/// no file. Null when no memory can be had for it.
extern "C" EMSCRIPTEN_KEEPALIVE ModuleConversion* stpconv_open_type(const char* type, std::size_t size,
                                                                    const SettingsRecord* settings) {
  return new (std::nothrow) ModuleConversion(bytesAt(type, size), settingsOf(*settings));
}

/// What to do next.
extern "C" EMSCRIPTEN_KEEPALIVE StepRecord* stpconv_step(ModuleConversion* c) { return answer(c); }

/// At ReadInput: the room for the next read, of up to `wanted` bytes, in the record's bytes (the
/// record says Failed when no memory can be had for it).
extern "C" EMSCRIPTEN_KEEPALIVE StepRecord* stpconv_read_space(ModuleConversion* c, std::size_t wanted) {
  const std::span<char> space = c->conversion.readSpace(wanted);
  return answer(c, {space.data(), space.size()});
}

/// What the driver did for the step asked (an Event, with `count` bytes for InputRead), and what
/// to do next.
extern "C" EMSCRIPTEN_KEEPALIVE StepRecord* stpconv_report(ModuleConversion* c, std::uint32_t event, std::size_t count) {
  Conversion& conversion = c->conversion;
  switch (static_cast<Event>(event)) {
    case Event::InputOpened:
    case Event::InputNotOpened:
      conversion.inputOpened(static_cast<Event>(event) == Event::InputOpened);
      break;
    case Event::InputRead:
      conversion.inputRead(count);
      break;
    case Event::InputEnded:
      conversion.inputEnded();
      break;
    case Event::InputFailed:
      conversion.inputFailed();
      break;
    case Event::OutputCreated:
    case Event::OutputNotCreated:
      conversion.outputCreated(static_cast<Event>(event) == Event::OutputCreated);
      break;
    case Event::OutputWritten:
    case Event::OutputNotWritten:
      conversion.outputWritten(static_cast<Event>(event) == Event::OutputWritten);
      break;
    case Event::OutputClosed:
    case Event::OutputNotClosed:
      conversion.outputClosed(static_cast<Event>(event) == Event::OutputClosed);
      break;
  }
  return answer(c);
}

/// At ReadInput, while the driver waits for its input: memory beyond the unfinished line goes back.
extern "C" EMSCRIPTEN_KEEPALIVE void stpconv_release_memory(ModuleConversion* c) { c->conversion.releaseSpareMemory(); }

/// At Finished, with a census asked for: what it found.
extern "C" EMSCRIPTEN_KEEPALIVE SummaryRecord* stpconv_summary(ModuleConversion* c) {
  const LineCensus* census = c->conversion.census();
  if (census == nullptr) return nullptr;
  c->noteCount = describeNotes(census->notes(), c->notes);
  c->summary = {.passedOver = static_cast<double>(census->passedOver()),
                .lines = static_cast<std::uint32_t>(census->examples().size()),
                .notes = static_cast<std::uint32_t>(c->noteCount)};
  return &c->summary;
}

/// After stpconv_summary: the `index`th line passed over that is told.
extern "C" EMSCRIPTEN_KEEPALIVE LineRecord* stpconv_passed_over_line(ModuleConversion* c, std::uint32_t index) {
  const PassedOverLine& line = c->conversion.census()->examples()[index];
  c->line = {.number = static_cast<double>(line.number), .text = bytesOf(line.text.view()),
             .cut = line.text.cut ? 1U : 0U, .reason = static_cast<std::uint32_t>(line.reason),
             .why = bytesOf(describe(line.reason, *c->conversion.type())), .textEndsAtNul = line.textEndsAtNul ? 1U : 0U};
  return &c->line;
}

/// After stpconv_summary: the `index`th note on the input.
extern "C" EMSCRIPTEN_KEEPALIVE NoteRecord* stpconv_note(ModuleConversion* c, std::uint32_t index) {
  c->note = {.name = bytesOf(c->notes[index].name), .words = bytesOf(c->notes[index].words.view())};
  return &c->note;
}

/// Ends the conversion, wherever it stands.
extern "C" EMSCRIPTEN_KEEPALIVE void stpconv_close(ModuleConversion* c) { delete c; }
