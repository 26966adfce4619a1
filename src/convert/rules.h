// The four line rules. Each writes at most one output line.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/line_writer.h"
#include "text/text_line.h"

namespace stpconv {

/// ZTP: the file's first line becomes EVENT MESSAGE="<body>"; every later
/// line KEY,VALUE becomes VALUE TAB KEY.
void convertZtpLine(std::string_view line, bool isFirstLine, LineWriter& outputLines);

/// WTW: a pair of lines becomes the second's body TAB the first's body.
void convertWtwLine(std::string_view firstLine, std::string_view secondLine, LineWriter& outputLines);

/// TYP and CSV: KEY `separator` VALUE becomes KEY TAB VALUE.
void convertKeyValueLine(std::string_view line, char separator, LineWriter& outputLines);

/// TYP: KEY:VALUE becomes KEY TAB VALUE.
inline void convertTypLine(std::string_view line, LineWriter& outputLines) {
  convertKeyValueLine(line, ':', outputLines);
}

/// CSV: KEY,VALUE becomes KEY TAB VALUE.
inline void convertCsvLine(std::string_view line, LineWriter& outputLines) {
  convertKeyValueLine(line, ',', outputLines);
}

/// How WTW lines pair up. Pairing depends on the lines before: a line with
/// an empty body cannot open a pair and is passed over, and the line after a
/// pair's first line is its second, whatever it holds. A first line left
/// open when the input ends yields nothing.
class WtwPairing {
 public:
  /// Takes the next line; true when it closes a pair whose first line is
  /// `firstLine()`.
  bool offer(std::string_view line) {
    if (open_) {
      open_ = false;
      return true;
    }
    if (opensPair(line.size())) {
      open_ = true;
      firstLine_ = line;
    }
    return false;
  }
  /// Whether a line of `lineSize` characters, offered while no pair is open,
  /// opens one: its body is not empty.
  static constexpr bool opensPair(std::size_t lineSize) { return lineSize >= 2; }
  /// Pairing that goes on from a first line waiting for its second.
  static WtwPairing waitingFor(std::string_view firstLine) {
    WtwPairing pairing;
    pairing.open_ = true;
    pairing.firstLine_ = firstLine;
    return pairing;
  }
  /// True while a first line waits for its second.
  [[nodiscard]] bool open() const { return open_; }
  [[nodiscard]] std::string_view firstLine() const { return firstLine_; }

 private:
  bool open_ = false;
  std::string_view firstLine_;
};

}  // namespace stpconv
