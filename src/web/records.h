// What the engine and its JavaScript driver hand each other through the module's memory: records
// of plain fields, whose layout the driver reads from the facts generated at build time
// (facts.cpp), so that every field crosses by its name, never by its place in a list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace stpconv::web {

/// A span of bytes in the module's memory, as JavaScript takes it: an address and a size.
struct Bytes {
  std::uint32_t at = 0;
  std::uint32_t size = 0;
};

/// The module's addresses are 32 bits wide: each fits a field.
inline Bytes bytesOf(std::string_view bytes) {
  return {static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(bytes.data())),
          static_cast<std::uint32_t>(bytes.size())};
}

/// What the driver tells the engine it did, with a count for InputRead: each is the answer to a
/// step (Conversion::Step), said in one call.
enum class Event : std::uint32_t {
  InputOpened,
  InputNotOpened,
  InputRead,
  InputEnded,
  InputFailed,
  OutputCreated,
  OutputNotCreated,
  OutputWritten,
  OutputNotWritten,
  OutputClosed,
  OutputNotClosed,
};

/// Every event, by its name for JavaScript.
inline constexpr std::pair<Event, std::string_view> kEvents[] = {
    {Event::InputOpened, "input-opened"},       {Event::InputNotOpened, "input-not-opened"},
    {Event::InputRead, "input-read"},           {Event::InputEnded, "input-ended"},
    {Event::InputFailed, "input-failed"},       {Event::OutputCreated, "output-created"},
    {Event::OutputNotCreated, "output-not-created"}, {Event::OutputWritten, "output-written"},
    {Event::OutputNotWritten, "output-not-written"}, {Event::OutputClosed, "output-closed"},
    {Event::OutputNotClosed, "output-not-closed"},
};

/// How much each front end reads and converts at a time. The page: every Blob it makes costs a
/// trip to the browser's own process whatever its size, so its output goes in large ones
/// (measured: see doc/page.md). Node's library: the event loop runs between pieces, each
/// converted in a few milliseconds.
inline constexpr std::size_t kPageBlockBytes = std::size_t{16} << 20;
inline constexpr std::size_t kNodeBlockBytes = std::size_t{1} << 20;
/// A module's memory never shrinks: one grown past this (by a long line held) is left for a fresh
/// one once no conversion is open on it, and its memory goes back to the system.
inline constexpr std::size_t kFreshModuleAfterBytes = std::size_t{64} << 20;

/// How a conversion is to run, as its driver asks.
struct SettingsRecord {
  std::uint32_t blockBytes = 0;
  std::uint32_t census = 0;  // 1: note the lines passed over and the input's notes
  double longestLine = 0;    // 0: any length
};

/// What the driver is to do next, after every call: the step (Conversion::Step), with its bytes
/// (the room to read into, the output's name, the output to write, the failure's message), and
/// for a failure its kind (FailureKind) and the name it is about, in one or two pieces.
struct StepRecord {
  std::uint32_t step = 0;
  Bytes bytes;
  std::uint32_t failureKind = 0;
  Bytes name;
  Bytes nameEnd;
};

/// A finished conversion's census: how many lines were passed over, how many of them are told,
/// and how many notes there are on the input.
struct SummaryRecord {
  double passedOver = 0;
  std::uint32_t lines = 0;
  std::uint32_t notes = 0;
};

/// One of the lines passed over: its number, its first bytes (with whether they are cut), why
/// (PassOverReason, and in words for its type), and whether a NUL ended its text.
struct LineRecord {
  double number = 0;
  Bytes text;
  std::uint32_t cut = 0;
  std::uint32_t reason = 0;
  Bytes why;
  std::uint32_t textEndsAtNul = 0;
};

/// One note on the input: its name and its words.
struct NoteRecord {
  Bytes name;
  Bytes words;
};

}  // namespace stpconv::web
