// The lines the page says a rule passed over: exactly those the conversion
// leaves out, wherever the reads cut the input, and why.
#include "core/line_census.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "convert/split_pair.h"
#include "text/text_line.h"
#include "convert/fast_path_choice.h"
#include "reference_conversion.h"
#include "stream_conversion.h"
#include "test_inputs.h"

namespace stpconv {
namespace {

using namespace std::string_literals;

// "count: number=reason ..." for the lines the census noted, "~" after a line whose text a NUL
// ended; with `texts`, each line's text shown too (and "..." when it is cut), in brackets.
std::string censusOf(FileType type, std::string_view input, std::size_t readSize, bool texts = false) {
  LineCensus census(type);
  for (std::size_t at = 0; at < input.size(); at += readSize) {
    std::string piece(input.substr(at, readSize));  // gone after the call, as a block's bytes are
    census.take(piece);
    piece.assign(piece.size(), '#');
  }
  census.finish();
  std::string noted = std::to_string(census.passedOver()) + ":";
  for (const PassedOverLine& line : census.examples()) {
    noted.append(" ").append(std::to_string(line.number)).append("=");
    noted.append(std::to_string(static_cast<int>(line.reason))).append(line.textEndsAtNul ? "~" : "");
    if (texts) noted.append("[").append(line.text.view()).append(line.text.cut ? "..." : "").append("]");
  }
  return noted;
}

// The lines of `input` as read: without their LF, NULs and all.
std::vector<std::string_view> rawLines(std::string_view input) {
  std::vector<std::string_view> lines;
  for (std::size_t lf; (lf = input.find('\n')) != std::string_view::npos; input.remove_prefix(lf + 1)) {
    lines.push_back(input.substr(0, lf));
  }
  lines.push_back(input);
  return lines;
}

// The same from the rules applied to whole lines, one at a time, as plainly as they read: every
// line that yields no output line and is not the empty line after the last LF.
std::string plainlyPassedOver(FileType type, std::string_view input, bool texts = false) {
  const std::vector<std::string_view> lines = testing::referenceLines(input);
  const std::vector<std::string_view> raw = rawLines(input);
  std::vector<std::string> noted;
  const auto note = [&](std::size_t i, PassOverReason reason) {
    const bool unwritten = i + 1 == lines.size() && (input.empty() || input.ends_with('\n'));
    if (unwritten) return;
    std::string& entry = noted.emplace_back(std::to_string(i + 1));
    entry.append("=").append(std::to_string(static_cast<int>(reason))).append(raw[i].find('\0') != std::string_view::npos ? "~" : "");
    if (texts) {
      const bool cut = raw[i].size() > ShownText::kMostBytes;
      entry.append("[").append(raw[i].substr(0, ShownText::kMostBytes)).append(cut ? "..." : "").append("]");
    }
  };
  const char separator = type == FileType::Typ ? ':' : ',';  // said plainly, apart from the rules
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (type == FileType::Wtw) {
      if (lineBody(lines[i]).empty()) {
        note(i, PassOverReason::EmptyBody);
      } else if (i + 1 == lines.size()) {
        note(i, PassOverReason::NoSecondLine);
      } else {
        ++i;  // the pair's second line
      }
      continue;
    }
    if (type == FileType::Ztp && i == 0) continue;
    if (splitPair(lines[i], separator)) continue;
    const std::size_t at = lines[i].find(separator);
    note(i, at == std::string_view::npos ? PassOverReason::NoSeparator
            : at < 2                     ? PassOverReason::ShortKey
                                         : PassOverReason::SeparatorLast);
  }
  std::string joined = std::to_string(noted.size()) + ":";
  for (std::size_t i = 0; i < noted.size() && i < LineCensus::kExamples; ++i) joined += " " + noted[i];
  return joined;
}

TEST(LineCensus, NamesEachLineTheRulePassesOverAndWhy) {
  // NoSeparator 0, ShortKey 1, SeparatorLast 2, EmptyBody 3, NoSecondLine 4.
  struct Case {
    FileType type;
    std::string input, want;
  };
  const Case cases[] = {
      {FileType::Csv, "NAME,Value\r\n1,2,3\r\nNOTE\r\n,AB\r\nKEY,", "4: 2=1 3=0 4=1 5=2"},  // KEY, at the end: its comma is last
      {FileType::Csv, "KEY,\r\nAB,CD\r\nKEY,", "1: 3=2"},
      {FileType::Typ, "AB,CD\r\nAB:CD\r\nA:B\r\n", "2: 1=0 3=1"},  // a comma is no separator here
      {FileType::Csv, "AB\0,CD\r\nEF,GH\r\n"s, "1: 1=0~"},        // the text ends at the NUL
      {FileType::Ztp, "no comma here\r\nKEY,V\r\nNOTE\r\n", "1: 3=0"},  // the first line is the message
      {FileType::Ztp, "", "0:"},
      {FileType::Wtw, "ALARM\r\nTank\r\n\r\nRESET\r\n\r\n", "1: 3=3"},
      {FileType::Wtw, "ALPHA\r\nBETA\r\nGAMMA", "1: 3=4"},     // a first line with no line after it
      {FileType::Wtw, "ALPHA\r\nBETA\r\nGAMMA\r\n", "0:"},    // pairs with the empty line after the LF
      {FileType::Csv, "", "0:"},                               // an empty file has no line anyone wrote
      {FileType::Csv, "\r\n\n", "2: 1=0 2=0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, censusOf(c.type, c.input, c.input.size() + 1)) << c.input;
    EXPECT_EQ(c.want, plainlyPassedOver(c.type, c.input)) << c.input;
    for (std::size_t read : {1, 2, 5}) EXPECT_EQ(c.want, censusOf(c.type, c.input, read)) << c.input << " read " << read;
  }
  // A line is shown by its first bytes, however long it is.
  LineCensus census(FileType::Csv);
  census.take(std::string(1000, 'x') + "\r\n");
  census.finish();
  ASSERT_EQ(1u, census.examples().size());
  EXPECT_EQ(std::string(ShownText::kMostBytes, 'x'), census.examples()[0].text.view());
  EXPECT_TRUE(census.examples()[0].text.cut);
}

TEST(LineCensus, AgreesWithTheRulesOnRandomInputsCutAnywhere) {
  std::mt19937 random(20261213);
  for (int round = 0; round < 300; ++round) {
    const std::string input = testing::randomInput(random, 3000);
    for (const auto& [type, name] : testing::kFileTypes) {
      const std::string want = plainlyPassedOver(type, input, true);
      EXPECT_EQ(want, censusOf(type, input, 1 + random() % 100, true)) << name << " round " << round;
      EXPECT_EQ(want, censusOf(type, input, input.size() + 1, true)) << name << " round " << round;
    }
  }
}

// The census and the conversion's fast path each follow the rules their own way, a chunk at a
// time, and neither goes through the slow path's reading of a line: on random files, every line
// anyone wrote must be either converted (once, or twice for a WTW pair) or counted as passed over,
// whichever build converts it.
TEST(LineCensus, AgreesWithTheConversionOnRandomInputs) {
  std::mt19937 random(20261214);
  for (int round = 0; round < 300; ++round) {
    const std::string input = testing::randomInput(random, 20000);
    // The empty line after a file's last LF (and an empty file's one line) is no line anyone wrote.
    const bool lastUnwritten = input.empty() || input.ends_with('\n');
    const std::size_t written = testing::referenceLines(input).size() - (lastUnwritten ? 1 : 0);
    for (const auto& [type, name] : testing::kFileTypes) {
      LineCensus census(type);
      census.take(input);
      census.finish();
      const std::uint64_t passedOver = census.passedOver();
      for (const FastPath* fastPath : runnableFastPaths()) {
        const std::string output = testing::convertInPieces(type, input, input.size(), 1 + random() % 30000, *fastPath);
        const auto outputLines = static_cast<std::uint64_t>(std::count(output.begin(), output.end(), '\n'));
        const std::string where = std::string(name) + " " + fastPath->name + " round " + std::to_string(round);
        switch (type) {
          case FileType::Typ:
          case FileType::Csv:
            EXPECT_EQ(written, outputLines + passedOver) << where;
            break;
          case FileType::Ztp:  // the event message comes from an empty file's one line too
            EXPECT_EQ(std::max<std::size_t>(written, 1), outputLines + passedOver) << where;
            break;
          case FileType::Wtw:  // the unwritten last line may be a pair's second
            EXPECT_LE(written, 2 * outputLines + passedOver) << where;
            EXPECT_GE(written + (lastUnwritten ? 1 : 0), 2 * outputLines + passedOver) << where;
            break;
        }
      }
    }
  }
}

// "lf=N nul=N bom wide=E" for what the census noted of the input (a "!" after E: by its
// byte-order mark), read `readSize` bytes at a time.
std::string notesOf(std::string_view input, std::size_t readSize) {
  LineCensus census(FileType::Csv);
  for (std::size_t at = 0; at < input.size(); at += readSize) census.take(input.substr(at, readSize));
  census.finish();
  const InputNotes notes = census.notes();
  std::string said;
  if (notes.linesEndingInLfAlone != 0) said += " lf=" + std::to_string(notes.linesEndingInLfAlone);
  if (notes.crsAlone != 0) said += " cr=" + std::to_string(notes.crsAlone);
  if (notes.linesEndingAtNul != 0) said += " nul=" + std::to_string(notes.linesEndingAtNul);
  if (notes.utf8ByteOrderMark) said += " bom";
  if (notes.wide != WideEncoding::None) said += " wide=" + std::to_string(static_cast<int>(notes.wide)) + (notes.wideByOrderMark ? "!" : "");
  return said.empty() ? said : said.substr(1);
}

// Text in UTF-16 or UTF-32, without a byte-order mark: each character as `width` bytes, its byte
// first or last.
std::string widened(std::string_view text, std::size_t width, bool littleEndian) {
  std::string wide;
  for (const char c : text) {
    std::string character(width, '\0');
    character[littleEndian ? 0 : width - 1] = c;
    wide += character;
  }
  return wide;
}

TEST(LineCensus, NotesWhatAPersonShouldKnowOfTheInputWhereverTheReadsCut) {
  // WideEncoding: 1 UTF-16 little-endian, 2 big-endian, 3 UTF-32 little-endian, 4 big-endian.
  const std::string text = "KEY,value\r\nOTHER,more\r\n";
  struct Case {
    std::string input, want;
  };
  const Case cases[] = {
      {text, ""},
      {"AB,CD\nEF,GH\r\nIJ,KL\n", "lf=2"},
      {"\n\r\n\n", "lf=2"},  // empty lines end too
      {"AB,CD\r\r\n", "cr=1"},  // a CR before the LF is all it takes; the one before it stands alone
      {"AB,CD\rEF,GH\rIJ,KL\r", "cr=3"},  // lines ended the old Mac way, the last one too
      {std::string(63, 'x') + "\r" + "y\r\n", "cr=1"},  // a chunk's last CR, and what follows it
      {std::string(63, 'x') + "\r" + "\ny\r", "cr=1"},
      {std::string(63, 'x') + "\r\n" + std::string(62, 'y') + "\n", "lf=1"},  // a CR as a chunk's last byte
      {"AB\0,CD\r\nEF,GH\r\nI\0J\r\nlast\0"s, "nul=3"},
      {"\xEF\xBB\xBFKEY,V\r\n", "bom"},
      // Wide text has NULs in every line, a NUL before each LF, and one after each CR.
      {"\xFF\xFE" + widened(text, 2, true), "lf=2 cr=2 nul=3 wide=1!"},
      {"\xFE\xFF" + widened(text, 2, false), "lf=2 cr=2 nul=2 wide=2!"},
      {"\xFF\xFE\0\0"s + widened(text, 4, true), "lf=2 cr=2 nul=3 wide=3!"},
      {"\0\0\xFE\xFF"s + widened(text, 4, false), "lf=2 cr=2 nul=2 wide=4!"},
      {widened(text, 2, true), "lf=2 cr=2 nul=3 wide=1"},
      {widened(text, 2, false), "lf=2 cr=2 nul=2 wide=2"},
      {widened(text, 4, true), "lf=2 cr=2 nul=3 wide=3"},
      {widened(text, 4, false), "lf=2 cr=2 nul=2 wide=4"},
      {widened("AB,C", 2, true), "nul=1"},  // too short to tell
      {"\xFF\xFE", "wide=1!"},
  };
  for (const auto& c : cases) {
    for (std::size_t read : {c.input.size() + 1, std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
      EXPECT_EQ(c.want, notesOf(c.input, read)) << c.input << " read " << read;
    }
  }
}

// On random files cut anywhere, the lines the census says end in LF alone or in CR alone, or hold
// a NUL, are those a plain count finds.
TEST(LineCensus, CountsLfAloneCrAloneAndNulLinesAsAPlainCountDoes) {
  std::mt19937 random(20261215);
  for (int round = 0; round < 300; ++round) {
    const std::string input = testing::randomInput(random, 5000);
    std::uint64_t lfAlone = 0;
    for (std::size_t i = 0; i < input.size(); ++i) lfAlone += input[i] == '\n' && (i == 0 || input[i - 1] != '\r');
    std::uint64_t crAlone = 0;
    for (std::size_t i = 0; i < input.size(); ++i) crAlone += input[i] == '\r' && (i + 1 == input.size() || input[i + 1] != '\n');
    std::uint64_t withNul = 0;
    for (const std::string_view line : rawLines(input)) withNul += line.find('\0') != std::string_view::npos;
    LineCensus census(testing::kFileTypes[round % 4].first);
    const std::size_t read = 1 + random() % 200;
    for (std::size_t at = 0; at < input.size(); at += read) census.take(std::string_view(input).substr(at, read));
    census.finish();
    EXPECT_EQ(lfAlone, census.notes().linesEndingInLfAlone) << "round " << round;
    EXPECT_EQ(withNul, census.notes().linesEndingAtNul) << "round " << round;
    EXPECT_EQ(crAlone, census.notes().crsAlone) << "round " << round;
  }
}

// The words for each note, as the page and the Node library give them.
TEST(InputNotes, AreSaidInWords) {
  std::array<NoteWords, kMostNotes> words;
  const auto said = [&](const InputNotes& notes) {
    std::string all;
    for (std::size_t i = 0, n = describeNotes(notes, words); i < n; ++i) {
      all += std::string(words[i].name) + ": " + std::string(words[i].words.view()) + "\n";
    }
    return all;
  };
  EXPECT_EQ("", said({}));
  EXPECT_EQ("lf-alone: 1 line ends with LF alone: the rules take a line's last character for a CR, so it lost a real "
            "one. Save the file with Windows line ends (CR LF) and convert it again.\n"
            "cr-alone: 2 lines end with CR alone: stpconv ends lines at an LF only, so they ran together into longer "
            "ones. Save the file with Windows line ends (CR LF) and convert it again.\n"
            "nul: 12,345 lines hold a NUL byte, which ends a line's text: what follows it was not converted. Remove the "
            "NUL bytes, or save the file as text, and convert it again.\n"
            "utf8-bom: The file begins with a UTF-8 byte-order mark: its three bytes became part of the first line's "
            "text, and so of its output. Save the file as UTF-8 without a byte-order mark and convert it again.\n",
            said({.linesEndingInLfAlone = 1, .crsAlone = 2, .linesEndingAtNul = 12345, .utf8ByteOrderMark = true}));
  // A wide file is told that alone: its NULs and line ends follow from it.
  EXPECT_EQ("wide: The file is in UTF-16 (little-endian), as its NULs show: stpconv reads 8-bit text, in which a NUL "
            "ends a line's text, so little or none of it was converted. Save it as UTF-8 and convert it again.\n",
            said({.linesEndingInLfAlone = 5, .linesEndingAtNul = 9, .wide = WideEncoding::Utf16LittleEndian}));
}

}  // namespace
}  // namespace stpconv
