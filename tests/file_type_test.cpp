/*
 * Checks how a file name leads to a conversion rule and to an output name. Detection yields a
 * type, an upper-cased extension and a length; the type picks a row of the sample table, so a
 * detected type must also convert by its own rule, and the length tells the naming step how many
 * bytes to replace. A bare type name goes through a separate detection that looks for no dot.
 */
#include "convert/file_type.h"

#include <gtest/gtest.h>

#include "conversion_check.h"
#include "core/output_name.h"

namespace stpconv {
namespace {

// One input, and what each file type makes of it.
const std::string kSample = "Pump,3 stopped\r\nTEMP:25,C\r\nX\r\n";
// Indexed by the FileType value, so the rows must stay in the enumerators' order. The sample tells
// the four rules apart: WTW puts each pair's second line first, and its last line, X, pairs with
// the empty line after the final LF, giving an empty first field.
const testing::ConversionCase kSampleConversions[] = {
    {kSample, "EVENT MESSAGE=\"Pump,3 stopped\"\r\nC\tTEMP:25\r\n"},  // FileType::Ztp
    {kSample, "TEMP:25,C\tPump,3 stopped\r\n\tX\r\n"},                 // FileType::Wtw
    {kSample, "TEMP\t25,C\r\n"},                                         // FileType::Typ
    {kSample, "Pump\t3 stopped\r\nTEMP:25\tC\r\n"},                      // FileType::Csv
};

TEST(DetectFileType, ExtensionInAnyCaseChoosesTheType) {
  struct Case {
    std::string_view name;
    std::optional<FileType> type;
    std::string_view extension;
    // Counts the dot as well as the bytes after it: "data." gives 1 and "data" gives 0, though
    // both have an empty extension.
    std::size_t extensionLength;
  };
  const Case cases[] = {
      {"data.csv", FileType::Csv, "CSV", 4},
      {"Data.Typ", FileType::Typ, "TYP", 4},
      {"a.b.wtw", FileType::Wtw, "WTW", 4},
      {"LOG.ZTP", FileType::Ztp, "ZTP", 4},
      {".csv", FileType::Csv, "CSV", 4},
      {"data.csv.bak", std::nullopt, "BAK", 4},
      {"data.cs", std::nullopt, "CS", 3},
      {"data.csvx", std::nullopt, "CSVX", 5},
      {"data.", std::nullopt, "", 1},
      {"data", std::nullopt, "", 0},
      {"old.dir/data", std::nullopt, "DIR/DATA", 9},     // separators are ordinary bytes
      {"old.dir\\data", std::nullopt, "DIR\\DATA", 9},
      {"x.\xE9t\xE9", std::nullopt, "\xE9T\xE9", 4},  // only a-z change case
  };
  for (const auto& c : cases) {
    const FileTypeDetection d = detectFileType(c.name);
    EXPECT_EQ(c.type, d.type) << c.name;
    EXPECT_EQ(c.extension, d.extension.view()) << c.name;
    EXPECT_EQ(c.extensionLength, d.extensionLength) << c.name;
    // The type chosen converts a file by its own rule.
    if (d.type) testing::expectConversion(*d.type, kSampleConversions[static_cast<int>(*d.type)]);
  }
}

// A type named alone, as a library's caller names it: the whole of it is the extension.
TEST(DetectTypeNamed, OnlyAWholeExtensionNamesAType) {
  struct Case {
    std::string_view name;
    std::optional<FileType> type;
    std::string_view extension;
  };
  // The dot is part of the name here, so ".csv" names no type, although detectFileType accepts it
  // as a file name.
  const Case cases[] = {
      {"csv", FileType::Csv, "CSV"}, {"Typ", FileType::Typ, "TYP"}, {"ZTP", FileType::Ztp, "ZTP"},
      {"wtw", FileType::Wtw, "WTW"}, {"values.csv", std::nullopt, "VALUES.CSV"},
      {"dir/x.typ", std::nullopt, "DIR/X.TYP"}, {".csv", std::nullopt, ".CSV"}, {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const FileTypeDetection d = detectTypeNamed(c.name);
    EXPECT_EQ(c.type, d.type) << c.name;
    EXPECT_EQ(c.extension, d.extension.view()) << c.name;
  }
}

TEST(MakeOutputName, ReplacesTheExtensionWithLowerCaseStp) {
  struct Case {
    std::string_view input, output;
  };
  const Case cases[] = {
      {"report.csv", "report.stp"}, {"LOG.ZTP", "LOG.stp"}, {"a.b.TyP", "a.b.stp"},
      {".wtw", ".stp"},             {"../data.old/in.Csv", "../data.old/in.stp"},
  };
  for (const auto& c : cases) {
    ByteString outputName;
    // The length comes from detection on the same name: "report.csv" loses 4 of its 10 bytes, and
    // ".stp" follows "report".
    ASSERT_TRUE(makeOutputName(c.input, detectFileType(c.input).extensionLength, outputName));
    EXPECT_EQ(c.output, outputName.view()) << c.input;
  }
}

}  // namespace
}  // namespace stpconv
