#include "convert/rules.h"

#include "convert/split_pair.h"

namespace stpconv {

void convertZtpLine(std::string_view line, bool isFirstLine, LineWriter& outputLines) {
  // The first line is the message itself: never split, commas and quotes kept.
  if (isFirstLine) {
    outputLines.appendLine({"EVENT MESSAGE=\"", lineBody(line), "\""});
    return;
  }
  if (const auto pair = splitPair(line, ',')) outputLines.appendFields(pair->value, pair->key);
}

void convertWtwLine(std::string_view firstLine, std::string_view secondLine, LineWriter& outputLines) {
  outputLines.appendFields(lineBody(secondLine), lineBody(firstLine));
}

void convertTypLine(std::string_view line, LineWriter& outputLines) {
  if (const auto pair = splitPair(line, ':')) outputLines.appendFields(pair->key, pair->value);
}

void convertCsvLine(std::string_view line, LineWriter& outputLines) {
  if (const auto pair = splitPair(line, ',')) outputLines.appendFields(pair->key, pair->value);
}

}  // namespace stpconv
