// Writes the facts JavaScript needs of the engine, taken from the engine's own sources as the
// module is built: its steps, events and failures with their messages, the reasons a line is
// passed over, the file types' extensions and the output's, each front end's block, and the
// layout of every record the module hands over (records.h), read as the module itself lays
// them out. So the page's worker, the page and the Node library word nothing of the program's
// themselves, and read every field by its name.
//
// Built with the module's own compiler and run under Node at build time:
//   facts FILE [NAME]
// writes FILE as a script that declares `const NAME = {...};`, or without NAME as a CommonJS
// module.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "convert/file_type.h"
#include "convert/pass_over.h"
#include "core/conversion.h"
#include "core/messages.h"
#include "core/output_name.h"
#include "web/records.h"

namespace stpconv::web {
namespace {

std::string quoted(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  return json + "\"";
}

std::string lowerCased(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

// A list of `count` items, each `item(i)`.
template <typename Item>
std::string listOf(std::size_t count, Item item) {
  std::string json = "[";
  for (std::size_t i = 0; i < count; ++i) json += (i == 0 ? "" : ", ") + item(i);
  return json + "]";
}

struct Field {
  std::string_view name;
  std::size_t offset;
  std::string_view type;  // "u32", "f64", or "bytes" (an address and a size, each u32)
};

template <std::size_t kCount>
std::string layoutOf(std::size_t size, const Field (&fields)[kCount]) {
  std::string json = "{\"size\": " + std::to_string(size) + ", \"fields\": {";
  for (std::size_t i = 0; i < kCount; ++i) {
    json += (i == 0 ? "" : ", ") + quoted(fields[i].name) + ": [" + std::to_string(fields[i].offset) + ", " +
            quoted(fields[i].type) + "]";
  }
  return json + "}}";
}

#define STPCONV_FIELD(record, member, type) \
  Field { #member, offsetof(record, member), type }

std::string records() {
  static_assert(sizeof(Bytes) == 8 && offsetof(Bytes, size) == 4);
  const Field settings[] = {STPCONV_FIELD(SettingsRecord, blockBytes, "u32"), STPCONV_FIELD(SettingsRecord, census, "u32"),
                            STPCONV_FIELD(SettingsRecord, longestLine, "f64")};
  const Field step[] = {STPCONV_FIELD(StepRecord, step, "u32"), STPCONV_FIELD(StepRecord, bytes, "bytes"),
                        STPCONV_FIELD(StepRecord, failureKind, "u32"), STPCONV_FIELD(StepRecord, name, "bytes"),
                        STPCONV_FIELD(StepRecord, nameEnd, "bytes")};
  const Field summary[] = {STPCONV_FIELD(SummaryRecord, passedOver, "f64"), STPCONV_FIELD(SummaryRecord, lines, "u32"),
                           STPCONV_FIELD(SummaryRecord, notes, "u32")};
  const Field line[] = {STPCONV_FIELD(LineRecord, number, "f64"), STPCONV_FIELD(LineRecord, text, "bytes"),
                        STPCONV_FIELD(LineRecord, cut, "u32"), STPCONV_FIELD(LineRecord, reason, "u32"),
                        STPCONV_FIELD(LineRecord, why, "bytes"), STPCONV_FIELD(LineRecord, textEndsAtNul, "u32")};
  const Field note[] = {STPCONV_FIELD(NoteRecord, name, "bytes"), STPCONV_FIELD(NoteRecord, words, "bytes")};
  return "{\"settings\": " + layoutOf(sizeof(SettingsRecord), settings) + ",\n    \"step\": " +
         layoutOf(sizeof(StepRecord), step) + ",\n    \"summary\": " + layoutOf(sizeof(SummaryRecord), summary) +
         ",\n    \"line\": " + layoutOf(sizeof(LineRecord), line) + ",\n    \"note\": " + layoutOf(sizeof(NoteRecord), note) +
         "}";
}

std::string facts() {
  constexpr std::size_t kSteps = static_cast<std::size_t>(Conversion::Step::Failed) + 1;
  constexpr std::size_t kFailures = static_cast<std::size_t>(FailureKind::LineTooLong) + 1;
  constexpr std::size_t kReasons = static_cast<std::size_t>(PassOverReason::NoSecondLine) + 1;
  std::string json = "{\n";
  json += "  \"steps\": " + listOf(kSteps, [](std::size_t i) { return quoted(nameOf(static_cast<Conversion::Step>(i))); });
  json += ",\n  \"events\": " + listOf(std::size(kEvents), [](std::size_t i) {
            return "[" + quoted(kEvents[i].second) + ", " + std::to_string(static_cast<unsigned>(kEvents[i].first)) + "]";
          });
  json += ",\n  \"failures\": " + listOf(kFailures, [](std::size_t i) {
            const auto kind = static_cast<FailureKind>(i);
            return "{\"kind\": " + quoted(nameOf(kind)) + ", \"message\": " + quoted(messageOf(kind)) +
                   ", \"namelessMessage\": " + quoted(withoutName(messageOf(kind))) + "}";
          });
  json += ",\n  \"reasons\": " + listOf(kReasons, [](std::size_t i) { return quoted(nameOf(static_cast<PassOverReason>(i))); });
  json += ",\n  \"textEndingAtNul\": " + quoted(describeTextEndingAtNul());
  json += ",\n  \"extensions\": " + listOf(std::size(kTypeExtensions), [](std::size_t i) {
            return quoted(lowerCased(kTypeExtensions[i].extension));
          });
  json += ",\n  \"extensionSeparator\": " + quoted(std::string_view(&kExtensionSeparator, 1));
  json += ",\n  \"outputExtension\": " + quoted(kOutputExtension);
  json += ",\n  \"pageBlockBytes\": " + std::to_string(kPageBlockBytes);
  json += ",\n  \"nodeBlockBytes\": " + std::to_string(kNodeBlockBytes);
  json += ",\n  \"freshModuleAfterBytes\": " + std::to_string(kFreshModuleAfterBytes);
  json += ",\n  \"records\": " + records();
  return json + "\n}";
}

}  // namespace
}  // namespace stpconv::web

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: facts FILE [NAME]\n", stderr);
    return 2;
  }
  const std::string script =
      "'use strict';\n// The engine's facts, written by src/web/facts.cpp as the module is built: not to be edited.\n" +
      (argc > 2 ? "const " + std::string(argv[2]) + " = " + stpconv::web::facts() + ";\n"
                : "module.exports = " + stpconv::web::facts() + ";\n");
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) return 1;
  const bool written = std::fwrite(script.data(), 1, script.size(), file) == script.size();
  return std::fclose(file) == 0 && written ? 0 : 1;
}
