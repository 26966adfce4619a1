#include "convert/rules.h"

#include "convert/split_pair.h"
#include "text/in_place.h"

namespace stpconv {
namespace {

// The message wraps the first line's body in these 18 bytes. The line had at least one byte
// besides its body (its LF, or the last character every line drops), so the message is at most
// InPlace::kFirstLineGrowth bytes longer than the line, and is formed where the line lies, in
// room the block keeps before it. An empty file's one line has neither; its 18th byte is the
// growth of a last line without an LF (InPlace::kLastLineGrowth).
static_assert(kEventMessageBegin.size() + kEventMessageEnd.size() + LineWriter::kLineEnd.size() - 1 ==
              InPlace::kFirstLineGrowth);

}  // namespace

void convertZtpLine(std::string_view line, bool isFirstLine, LineWriter& outputLines) {
  if (isEventMessageLine(FileType::Ztp, isFirstLine)) {
    outputLines.appendLine({kEventMessageBegin, lineBody(line), kEventMessageEnd});
    return;
  }
  if (const auto pair = splitPair(line, separatorOf(FileType::Ztp))) outputLines.appendFields(pair->value, pair->key);
}

void convertWtwLine(std::string_view firstLine, std::string_view secondLine, LineWriter& outputLines) {
  outputLines.appendFields(lineBody(secondLine), lineBody(firstLine));
}

void convertKeyValueLine(std::string_view line, char separator, LineWriter& outputLines) {
  if (const auto pair = splitPair(line, separator)) outputLines.appendFields(pair->key, pair->value);
}

}  // namespace stpconv
