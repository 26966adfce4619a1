#include "convert/rules.h"

#include "convert/split_pair.h"
#include "stream/in_place.h"

namespace stpconv {
namespace {

constexpr std::string_view kEventMessageBegin = "EVENT MESSAGE=\"";
constexpr std::string_view kEventMessageEnd = "\"";

// The message is formed where the file's first line lies, in room the block
// keeps before it for this growth: the most is for a first line of no text,
// which drops no last character, and its LF.
static_assert(kEventMessageBegin.size() + kEventMessageEnd.size() + LineWriter::kLineEnd.size() - 1 <=
              InPlace::kFirstLineGrowth);

}  // namespace

void convertZtpLine(std::string_view line, bool isFirstLine, LineWriter& outputLines) {
  // The first line is the message itself: never split, commas and quotes kept.
  if (isFirstLine) {
    outputLines.appendLine({kEventMessageBegin, lineBody(line), kEventMessageEnd});
    return;
  }
  if (const auto pair = splitPair(line, ',')) outputLines.appendFields(pair->value, pair->key);
}

void convertWtwLine(std::string_view firstLine, std::string_view secondLine, LineWriter& outputLines) {
  outputLines.appendFields(lineBody(secondLine), lineBody(firstLine));
}

void convertKeyValueLine(std::string_view line, char separator, LineWriter& outputLines) {
  if (const auto pair = splitPair(line, separator)) outputLines.appendFields(pair->key, pair->value);
}

}  // namespace stpconv
