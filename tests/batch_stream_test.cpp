#include "stream/batch_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "text/text_line.h"

namespace stpconv {
namespace {

// Every line the stream hands out, in order, joined as "a|b|c" (the LF
// dropped), when fed in reads of `readSize` through a block of `blockSize`:
// a line in parts is put together again. Each batch and part must fit the
// block; `release` lets go of spare memory before every read.
std::string linesOf(std::string_view input, std::size_t readSize, std::size_t blockSize, bool release = false) {
  BatchStream stream(blockSize);
  LineBatch batch;
  LinePart part;
  std::string joined;
  std::string longLine;
  for (;;) {
    switch (stream.next(batch, part)) {
      case BatchStream::Next::NeedInput: {
        if (input.empty()) {
          EXPECT_TRUE(stream.ended());
          break;
        }
        if (release) stream.releaseSpareMemory();
        const std::span<char> room = stream.room(readSize);
        EXPECT_FALSE(room.empty());
        if (room.empty()) return joined;
        const std::size_t n = std::min(room.size(), input.size());
        std::memcpy(room.data(), input.data(), n);
        input.remove_prefix(n);
        stream.received(n);
        break;
      }
      case BatchStream::Next::Batch:
        EXPECT_LE(batch.size(), blockSize);
        for (const char* at = batch.begin(); at != batch.wholeLinesEnd();) {
          const char* lf = std::find(at, static_cast<const char*>(batch.wholeLinesEnd()), '\n');
          joined.append(at, lf).append("|");
          at = lf + 1;
        }
        if (batch.holdsLastLine()) joined.append(batch.wholeLinesEnd(), batch.end());
        break;
      case BatchStream::Next::Part:
        EXPECT_LE(part.bytes.size(), blockSize);
        EXPECT_EQ(longLine.empty(), part.first);
        longLine.append(part.bytes);
        if (part.last) {
          joined.append(longLine).append(part.endsInput ? "" : "|");
          longLine.clear();
        }
        break;
      case BatchStream::Next::Done:
        return joined;
    }
  }
}

TEST(BatchStream, SplitsAtLfOnlyAndAlwaysYieldsALastLine) {
  using namespace std::string_literals;
  struct Case {
    std::string input, want;
  };
  const std::string long1023(1023, 'x');
  const Case cases[] = {
      {"", ""},                    // an empty file is one empty line
      {"\n", "|"},                 // two empty lines
      {"\r\n", "\r|"},             // the CR stays with its line
      {"A\r\nB\r\n", "A\r|B\r|"},  // a final LF leaves an empty last line
      {"A\r\nB", "A\r|B"},
      {"A\n\nB\n", "A||B|"},
      {"A\0B\r\nC\n"s, "A\0B\r|C|"s},  // NUL bytes are the rules' matter
      {"\xE9\x1A\r\n", "\xE9\x1A\r|"},  // 0x1A is no end of file
      {"a\rb\rc", "a\rb\rc"},           // a lone CR ends nothing
      {long1023 + "\n", long1023 + "|"},
      {long1023 + "yy\nz", long1023 + "yy|z"},  // no length limit
  };
  for (const auto& c : cases) {
    // Every way of cutting the input into reads, through blocks smaller than its lines, which
    // then come in parts.
    for (std::size_t read : {1, 2, 3, 7, 4096}) {
      for (std::size_t block : {std::size_t{1}, std::size_t{4}, std::size_t{64}, BatchStream::kBlockSize}) {
        for (bool release : {false, true}) {
          EXPECT_EQ(c.want, linesOf(c.input, read, block, release))
              << "read " << read << " block " << block << (release ? " releasing memory" : "");
        }
      }
    }
  }
}

TEST(BatchStream, NothingHandedOutIsLongerThanTheBlockAndALongLineComesInPartsAsItsBytesCome) {
  std::string shortLines;
  for (int i = 0; shortLines.size() < 100000; ++i) shortLines += std::to_string(i) + ",x\r\n";
  for (std::size_t block : {64, 1000, 4096}) {
    const std::string lines = linesOf(shortLines, 1 << 20, block);
    EXPECT_EQ(std::count(shortLines.begin(), shortLines.end(), '\n'), std::count(lines.begin(), lines.end(), '|'));
  }
  // A line of 10000 bytes through a block of 64: parts of at most 64 bytes, the first the full
  // block that showed the line long, each later one as soon as a read brings it.
  const std::string input = "AB," + std::string(9995, 'v') + "\r\nCD,1\r\n";
  BatchStream stream(64);
  LineBatch batch;
  LinePart part;
  std::size_t fed = 0;
  std::vector<std::size_t> parts;
  for (;;) {
    const BatchStream::Next next = stream.next(batch, part);
    if (next == BatchStream::Next::Part) {
      parts.push_back(part.bytes.size());
      if (part.last) break;
    } else {
      ASSERT_EQ(BatchStream::Next::NeedInput, next);
      const std::span<char> room = stream.room(10);
      const std::size_t n = std::min(room.size(), input.size() - fed);
      std::memcpy(room.data(), input.data() + fed, n);
      fed += n;
      stream.received(n);
    }
  }
  EXPECT_EQ(std::size_t{64}, parts.front());
  EXPECT_EQ(std::size_t{9999}, std::accumulate(parts.begin(), parts.end(), std::size_t{0}));
  EXPECT_TRUE(std::all_of(parts.begin() + 1, parts.end(), [](std::size_t size) { return size <= 10; }));
  // After the line's LF, whole lines come in batches again.
  while (stream.next(batch, part) == BatchStream::Next::NeedInput) {
    const std::span<char> room = stream.room(10);
    const std::size_t n = std::min(room.size(), input.size() - fed);
    std::memcpy(room.data(), input.data() + fed, n);
    fed += n;
    stream.received(n);
  }
  EXPECT_EQ("CD,1\r\n", std::string(batch.begin(), batch.end()));
  // The margin before and after the batch is the conversion's to use.
  std::fill(batch.begin() - InPlace::kMarginBefore, batch.begin(), 'o');
  std::fill(batch.end(), batch.end() + InPlace::kMarginAfter, 'o');
}

// Feeds `input` into `stream` in reads of `readSize`, from `fed` on, until something other than
// NeedInput comes.
BatchStream::Next feedUntilNext(BatchStream& stream, std::string_view input, std::size_t& fed, std::size_t readSize,
                                LineBatch& batch, LinePart& part) {
  for (;;) {
    const BatchStream::Next next = stream.next(batch, part);
    if (next != BatchStream::Next::NeedInput) return next;
    if (fed == input.size()) {
      EXPECT_TRUE(stream.ended());
      continue;
    }
    const std::span<char> room = stream.room(readSize);
    const std::size_t n = std::min(room.size(), input.size() - fed);
    std::memcpy(room.data(), input.data() + fed, n);
    fed += n;
    stream.received(n);
  }
}

TEST(BatchStream, LinesHandedBackOpenTheNextBatchOrComeWithTheFirstPartOfALongLine) {
  const std::string input = "P1\r\nQ1\r\nP2\r\n" + std::string(100, 'L') + "\r\n";
  BatchStream stream(64);
  LineBatch batch;
  LinePart part;
  std::size_t fed = 0;
  auto next = [&] {
    EXPECT_EQ(BatchStream::Next::Batch, feedUntilNext(stream, input, fed, 4, batch, part));  // a read brings a line
    return std::string(batch.begin(), batch.end());
  };
  EXPECT_EQ("P1\r\n", next());
  stream.handBack(batch.begin());  // P1 waits for the line after it
  EXPECT_EQ("P1\r\nQ1\r\n", next());
  EXPECT_EQ("P2\r\n", next());
  stream.handBack(batch.begin());
  // The line after P2 fills the block: its first part carries P2 with it.
  ASSERT_EQ(BatchStream::Next::Part, feedUntilNext(stream, input, fed, 4, batch, part));
  EXPECT_TRUE(part.first);
  EXPECT_EQ("P2\r\n", part.handedBack);
  EXPECT_EQ(std::string(60, 'L'), part.bytes);
  ASSERT_EQ(BatchStream::Next::Part, feedUntilNext(stream, input, fed, 4, batch, part));
  EXPECT_TRUE(part.handedBack.empty());
}

TEST(BatchStream, ABlockNoMemoryCanHoldIsToldAsRoomThatCannotBeHad) {
  BatchStream stream(std::size_t{1} << 62);  // a first block no system can give
  EXPECT_TRUE(stream.room().empty());
  BatchStream wraps(SIZE_MAX - 10);  // one whose margins no size can say
  EXPECT_TRUE(wraps.room().empty());
}

TEST(TextLine, CutAtNulStopsAtTheFirstNulAndLineBodyDropsOneCharacter) {
  using namespace std::string_literals;
  EXPECT_EQ("AB", cutAtNul("AB\0CD"s));
  EXPECT_EQ("", cutAtNul("\0"s));
  EXPECT_EQ("\xFF\x80", cutAtNul("\xFF\x80"));
  EXPECT_EQ("", lineBody(""));
  EXPECT_EQ("", lineBody("\r"));
  EXPECT_EQ("AB", lineBody("ABC"));
}

}  // namespace
}  // namespace stpconv
