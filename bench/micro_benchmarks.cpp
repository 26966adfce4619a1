// The conversion without I/O, in bytes per second: about 1 MiB of generated
// lines of each format through the program's own engine, once with every
// fast path this processor runs; and the page's census of the lines passed
// over, which reads the same bytes beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "convert/fast_path_choice.h"
#include "core/conversion.h"
#include "core/line_census.h"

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

// The whole input through the engine as the program drives it, a block at a time, its output
// taken and dropped.
bool convertAll(FileType type, std::string_view input, const stpconv::FastPath& fastPath) {
  stpconv::Conversion conversion(stpconv::Conversion::OfType{type == FileType::Ztp   ? "ztp"
                                                             : type == FileType::Wtw ? "wtw"
                                                             : type == FileType::Typ ? "typ"
                                                                                     : "csv"},
                                 {.fastPath = &fastPath});
  for (;;) {
    switch (conversion.step()) {
      case stpconv::Conversion::Step::ReadInput: {
        if (input.empty()) {
          conversion.inputEnded();
          break;
        }
        const std::span<char> space = conversion.readSpace();
        const std::size_t n = std::min(space.size(), input.size());
        std::memcpy(space.data(), input.data(), n);
        input.remove_prefix(n);
        conversion.inputRead(n);
        break;
      }
      case stpconv::Conversion::Step::WriteOutput:
        benchmark::DoNotOptimize(conversion.output().data());
        conversion.outputWritten(true);
        break;
      case stpconv::Conversion::Step::Finished:
        return true;
      default:
        return false;
    }
  }
}

void BM_Conversion(benchmark::State& state, FileType type, char separator) {
  const std::string input = sampleInput(separator);
  const stpconv::FastPath& fastPath = *stpconv::runnableFastPaths()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(fastPath.name);
  for (auto _ : state) {
    if (!convertAll(type, input, fastPath)) state.SkipWithError("the conversion failed");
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
