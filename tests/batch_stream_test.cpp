#include "stream/batch_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "convert/fast_path_choice.h"
#include "stream_conversion.h"
#include "text/text_line.h"

namespace stpconv {
namespace {

using testing::CutSource;

// Every line of every batch, in order, joined as "a|b|c" (the LF dropped),
// as the stream hands them out when fed in reads of `readSize` through a
// block of `blockSize`. Each batch must fit the block as it was then.
std::string linesOf(std::string_view input, std::size_t readSize, std::size_t blockSize) {
  CutSource source(input, readSize);
  BatchStream stream(source, blockSize);
  LineBatch batch;
  std::string joined;
  for (;;) {
    const bool next = stream.next(batch);
    EXPECT_TRUE(next);
    if (!next) return joined;
    EXPECT_LE(batch.size(), stream.blockSize());
    for (const char* at = batch.begin(); at != batch.wholeLinesEnd();) {
      const char* lf = std::find(at, static_cast<const char*>(batch.wholeLinesEnd()), '\n');
      joined.append(at, lf).append("|");
      at = lf + 1;
    }
    if (batch.holdsLastLine()) return joined.append(batch.wholeLinesEnd(), batch.end());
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
    // Every way of cutting the input into reads, through blocks smaller than its lines.
    for (std::size_t read : {1, 2, 3, 7, 4096}) {
      for (std::size_t block : {std::size_t{1}, std::size_t{4}, std::size_t{64}, BatchStream::kBlockSize}) {
        EXPECT_EQ(c.want, linesOf(c.input, read, block)) << "read " << read << " block " << block;
      }
    }
  }
}

TEST(BatchStream, ABatchNeverHoldsMoreThanTheBlockAndTheBlockGrowsOnlyForALongerLine) {
  std::string shortLines;
  for (int i = 0; shortLines.size() < 100000; ++i) shortLines += std::to_string(i) + ",x\r\n";
  for (std::size_t block : {64, 1000, 4096}) {
    CutSource source(shortLines, 1 << 20);
    BatchStream stream(source, block);
    LineBatch batch;
    std::size_t batches = 0, bytes = 0;
    do {
      ASSERT_TRUE(stream.next(batch));
      EXPECT_LE(batch.size(), block);
      ++batches;
      bytes += batch.size();
    } while (!batch.holdsLastLine());
    EXPECT_EQ(block, stream.blockSize()) << "no line is longer than the block";
    EXPECT_EQ(shortLines.size(), bytes);
    EXPECT_GE(batches, shortLines.size() / block);
  }
  // A line of 10000 bytes through a block of 64 bytes: the block doubles until it holds it.
  const std::string longLine = "AB," + std::string(9995, 'v') + "\r\n";
  const std::string input = longLine + "CD,1\r\n";
  CutSource source(input, 100);
  BatchStream stream(source, 64);
  LineBatch batch;
  ASSERT_TRUE(stream.next(batch));
  EXPECT_FALSE(batch.holdsLastLine());
  EXPECT_TRUE(std::string(batch.begin(), batch.end()).starts_with(longLine));
  EXPECT_EQ(std::size_t{16384}, stream.blockSize());
  // The margin before and after the batch is the conversion's to use.
  std::fill(batch.begin() - InPlace::kMarginBefore, batch.begin(), 'o');
  std::fill(batch.end(), batch.end() + InPlace::kMarginAfter, 'o');
  // Once the long line has passed, the block is back to its first size.
  ASSERT_TRUE(stream.next(batch));
  EXPECT_TRUE(batch.holdsLastLine());
  EXPECT_EQ(std::size_t{64}, stream.blockSize());
}

TEST(BatchStream, LinesHandedBackOpenTheNextBatch) {
  CutSource source("P1\r\nQ1\r\nP2\r\n", 4);  // a read brings one line at a time
  BatchStream stream(source, 64);
  LineBatch batch;
  auto next = [&] {
    EXPECT_TRUE(stream.next(batch));
    return std::string(batch.begin(), batch.end());
  };
  EXPECT_EQ("P1\r\n", next());
  stream.handBack(batch.begin());  // P1 waits for the line after it
  EXPECT_EQ("P1\r\nQ1\r\n", next());
  EXPECT_EQ("P2\r\n", next());
  stream.handBack(batch.begin());
  EXPECT_EQ("P2\r\n", next());
  EXPECT_TRUE(batch.holdsLastLine());
  EXPECT_EQ(batch.end(), batch.wholeLinesEnd());  // and the empty line after the last LF
}

// A source whose reads fail after `goodBytes` bytes: a line, if any.
class FailingSource : public ByteSource {
 public:
  explicit FailingSource(std::size_t goodBytes) : good_(goodBytes == 0 ? "" : std::string(goodBytes - 1, 'x') + "\n") {}
  long long readSome(std::span<char> space) override {
    if (good_.empty()) return -1;
    const std::size_t n = std::min(space.size(), good_.size());
    std::copy_n(good_.begin(), n, space.begin());
    good_.erase(0, n);
    return static_cast<long long>(n);
  }

 private:
  std::string good_;
};

TEST(BatchStream, ReadsThatFailAndMemoryThatCannotBeHadAreTold) {
  {
    FailingSource source(0);
    BatchStream stream(source);
    EXPECT_EQ(BatchStream::Start::Unreadable, stream.start());
  }
  {
    FailingSource source(100);
    BatchStream stream(source, std::size_t{1} << 62);  // a first block no system can give
    EXPECT_EQ(BatchStream::Start::NoMemory, stream.start());
  }
  {
    FailingSource source(100);
    BatchStream stream(source, 64);
    LineBatch batch;
    ASSERT_EQ(BatchStream::Start::Read, stream.start());
    ASSERT_TRUE(stream.next(batch));
    EXPECT_FALSE(stream.next(batch));
    EXPECT_FALSE(stream.outOfMemory()) << "a read that failed is not memory that ran out";
  }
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
