// The four line rules, and the facts about lines they are built on, each said here once: which
// byte separates a key from its value, which line is the ZTP event message, and how WTW lines
// pair up. The conversion, its fast path (fast_path_kernels.cpp) and the census of lines passed
// over (core/line_census.h) all take them from here; which lines have a pair is split_pair.h's.
#pragma once

#include <cstddef>
#include <string_view>

#include "convert/file_type.h"
#include "text/line_writer.h"
#include "text/text_line.h"

namespace stpconv {

/// The byte that splits a line of `type` into a key and a value: a colon in TYP files, a comma in
/// CSV and ZTP files. WTW lines are never split: none for them.
[[nodiscard]] constexpr char separatorOf(FileType type) {
  switch (type) {
    case FileType::Typ:
      return ':';
    case FileType::Csv:
    case FileType::Ztp:
      return ',';
    case FileType::Wtw:
      break;
  }
  return '\0';
}

/// Whether a line is the ZTP event message: the file's first line, whatever it holds. It is never
/// split, and every file has one, an empty file too.
[[nodiscard]] constexpr bool isEventMessageLine(FileType type, bool isFirstLine) {
  return type == FileType::Ztp && isFirstLine;
}

/// How WTW lines pair up, a line at a time. Pairing depends on the lines before: a line with an
/// empty body (fewer than two characters) cannot open a pair and is passed over, and the line
/// after a pair's first line is its second, whatever it holds. A first line still open when the
/// input ends yields nothing. The caller keeps the lines; this keeps only whether one is open.
class WtwPairing {
 public:
  enum class Role { OpensPair, ClosesPair, PassedOver };

  /// The role of the next line, of `lineSize` characters (its text, up to any NUL).
  [[nodiscard]] Role offer(std::size_t lineSize) {
    if (open_) {
      open_ = false;
      return Role::ClosesPair;
    }
    if (!opensPair(lineSize)) return Role::PassedOver;
    open_ = true;
    return Role::OpensPair;
  }
  /// Whether a line of `lineSize` characters, offered while no pair is open, opens one: its body
  /// is not empty. (Said as a bound, which compiles to one comparison in the fast path's loop.)
  [[nodiscard]] static constexpr bool opensPair(std::size_t lineSize) { return lineSize >= 2; }
  /// Takes `count` lines each of which opens a pair or closes the one open: an odd number of them
  /// changes whether one is open.
  void takePairedLines(std::size_t count) { open_ = open_ != (count % 2 == 1); }
  /// True while a first line waits for its second.
  [[nodiscard]] bool open() const { return open_; }

 private:
  bool open_ = false;
};
// A line opens a pair exactly when its body is not empty.
static_assert(!WtwPairing::opensPair(0) && !WtwPairing::opensPair(1) && WtwPairing::opensPair(2) &&
              lineBodySize(1) == 0 && lineBodySize(2) != 0);

/// What the ZTP event message wraps the first line's body in.
inline constexpr std::string_view kEventMessageBegin = "EVENT MESSAGE=\"";
inline constexpr std::string_view kEventMessageEnd = "\"";

/// ZTP: the event message line becomes EVENT MESSAGE="<body>"; every later line KEY,VALUE
/// becomes VALUE TAB KEY.
void convertZtpLine(std::string_view line, bool isFirstLine, LineWriter& outputLines);

/// WTW: a pair of lines becomes the second's body TAB the first's body.
void convertWtwLine(std::string_view firstLine, std::string_view secondLine, LineWriter& outputLines);

/// TYP and CSV: KEY `separator` VALUE becomes KEY TAB VALUE, the separator being the type's
/// (separatorOf): TYP's colon, CSV's comma.
void convertKeyValueLine(std::string_view line, char separator, LineWriter& outputLines);

}  // namespace stpconv
