// A deliberately plain conversion of a whole input held in memory: lines
// split with memchr, cut at their first NUL, and handed one at a time to the
// rules. The program's fast paths are checked against it byte for byte.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "convert/file_type.h"
#include "convert/rules.h"
#include "text/in_place.h"
#include "text/line_writer.h"
#include "text/text_line.h"

namespace stpconv::testing {

inline std::vector<std::string_view> referenceLines(std::string_view input) {
  std::vector<std::string_view> lines;
  for (;;) {
    const void* lf = std::memchr(input.data(), '\n', input.size());
    if (lf == nullptr) break;
    const auto length = static_cast<std::size_t>(static_cast<const char*>(lf) - input.data());
    lines.push_back(cutAtNul(input.substr(0, length)));
    input.remove_prefix(length + 1);
  }
  lines.push_back(cutAtNul(input));  // after the last LF, possibly nothing
  return lines;
}

inline std::string referenceConversion(FileType type, std::string_view input) {
  // The event message is the only output line longer than its input line with its LF.
  std::string output(input.size() + InPlace::kFirstLineGrowth + InPlace::kLastLineGrowth, '\0');
  LineWriter writer(output.data());
  const std::vector<std::string_view> lines = referenceLines(input);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    switch (type) {
      case FileType::Ztp:
        convertZtpLine(lines[i], i == 0, writer);
        break;
      case FileType::Wtw:
        if (!lineBody(lines[i]).empty() && i + 1 < lines.size()) {
          convertWtwLine(lines[i], lines[i + 1], writer);
          ++i;  // the second line of a pair never opens one
        }
        break;
      case FileType::Typ:
      case FileType::Csv:
        convertKeyValueLine(lines[i], separatorOf(type), writer);
        break;
    }
  }
  output.resize(static_cast<std::size_t>(writer.end() - output.data()));
  return output;
}

/// "" when the two are equal, else where they first differ and a few bytes
/// of each from there: a readable failure message for outputs of any size.
inline std::string firstDifference(std::string_view want, std::string_view got) {
  if (want == got) return "";
  std::size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  const auto near = [at](std::string_view s) { return std::string(s.substr(at, 40)); };
  return "sizes " + std::to_string(want.size()) + " and " + std::to_string(got.size()) + ", first difference at " +
         std::to_string(at) + ": want \"" + near(want) + "\", got \"" + near(got) + "\"";
}

}  // namespace stpconv::testing
