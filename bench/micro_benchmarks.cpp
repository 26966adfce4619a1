// The conversion without I/O, in bytes per second: about 1 MiB of generated
// lines of each format through the program's own loop, once with every
// fast path this processor runs; and the page's census of the lines passed
// over, which reads the same bytes beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "convert/conversion_pass.h"
#include "core/convert_input.h"
#include "core/line_census.h"
#include "stream/batch_stream.h"

namespace {

using stpconv::FileType;

std::string sampleInput(char separator) {
  std::string text;
  unsigned state = 12345;
  auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7fff; };
  text += "Pump 3 stopped\r\n";
  while (text.size() < (1u << 20)) {
    text.append(2 + next() % 19, 'K');
    text += separator;
    text.append(next() % 61, static_cast<char>(0x20 + next() % 95));
    text += "\r\n";
  }
  return text;
}

class MemorySource : public stpconv::ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  long long readSome(std::span<char> room) override {
    const std::size_t n = std::min(room.size(), bytes_.size());
    std::memcpy(room.data(), bytes_.data(), n);
    bytes_.remove_prefix(n);
    return static_cast<long long>(n);
  }

 private:
  std::string_view bytes_;
};

class CountingSink : public stpconv::ByteSink {
 public:
  bool write(std::string_view bytes) override {
    benchmark::DoNotOptimize(bytes.data());
    return true;
  }
};

void BM_Conversion(benchmark::State& state, FileType type, char separator) {
  const std::string input = sampleInput(separator);
  const stpconv::FastPath& fastPath = *stpconv::runnableFastPaths()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(fastPath.name);
  for (auto _ : state) {
    MemorySource source(input);
    stpconv::BatchStream stream(source);
    stpconv::ConversionPass pass(type, fastPath);
    CountingSink sink;
    if (stpconv::convertInput(stream, pass, sink) != stpconv::ConversionResult::Done) {
      state.SkipWithError("the conversion failed");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

void everyFastPath(benchmark::internal::Benchmark* benchmark) {
  for (std::size_t i = 0; i < stpconv::runnableFastPaths().size(); ++i) benchmark->Arg(static_cast<int64_t>(i));
}

// The page hands the census each piece it converts, 16 MiB at a time; here the whole sample.
void BM_Census(benchmark::State& state, FileType type, char separator) {
  const std::string input = sampleInput(separator);
  for (auto _ : state) {
    stpconv::LineCensus census(type);
    census.take(input);
    census.finish();
    benchmark::DoNotOptimize(census.passedOver());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

BENCHMARK_CAPTURE(BM_Conversion, Ztp, FileType::Ztp, ',')->Apply(everyFastPath);
BENCHMARK_CAPTURE(BM_Conversion, Wtw, FileType::Wtw, ',')->Apply(everyFastPath);
BENCHMARK_CAPTURE(BM_Conversion, Typ, FileType::Typ, ':')->Apply(everyFastPath);
BENCHMARK_CAPTURE(BM_Conversion, Csv, FileType::Csv, ',')->Apply(everyFastPath);
BENCHMARK_CAPTURE(BM_Census, Ztp, FileType::Ztp, ',');
BENCHMARK_CAPTURE(BM_Census, Wtw, FileType::Wtw, ',');
BENCHMARK_CAPTURE(BM_Census, Typ, FileType::Typ, ':');
BENCHMARK_CAPTURE(BM_Census, Csv, FileType::Csv, ',');

}  // namespace

BENCHMARK_MAIN();
