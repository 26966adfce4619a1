// Which build of the fast path runs. Every build is checked against the
// plain reference by the conversion tables; this checks that the program
// chooses the fastest one the processor can run, and that its conversions
// are the ones that do the work.
#include "convert/fast_path_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream_conversion.h"
#include "test_inputs.h"

namespace stpconv {
namespace {

std::vector<std::string> namesOf(std::span<const FastPath* const> fastPaths) {
  std::vector<std::string> names;
  for (const FastPath* fastPath : fastPaths) names.emplace_back(fastPath->name);
  return names;
}

std::vector<std::string> expectedBuilds() {
#if !defined(STPCONV_AVX2_PATH)
  return {"portable"};
#else
  // Asked here apart from the program's own check, so that a check that
  // never says yes cannot pass unseen.
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("bmi2")) return {"portable", "sse2"};
  return {"portable", "sse2", "avx2"};
#endif
}

// Converts `input` as the program does, with the pass's own choice of build.
void convertAsTheProgramDoes(FileType type, std::string_view input) {
  ASSERT_FALSE(testing::convertFed(type, input, {}).empty());
}

TEST(FastPath, TheFastestBuildTheProcessorRunsIsChosenAndDoesTheWork) {
  const std::vector<std::string> expected = expectedBuilds();
  EXPECT_EQ(expected, namesOf(runnableFastPaths()));
  EXPECT_EQ(expected.back(), chosenFastPath().name);
  // For every format, only the chosen build's conversions run.
  const std::string input = "Pump 3 stopped\r\nKEY,VALUE\r\nTEMP:25\r\nLINE 1\r\nLINE 2\r\n";
  for (const auto& [type, name] : testing::kFileTypes) {
    std::vector<std::size_t> runsBefore;
    for (const FastPath* fastPath : runnableFastPaths()) runsBefore.push_back(fastPath->runs());
    convertAsTheProgramDoes(type, input);
    for (std::size_t i = 0; i < runsBefore.size(); ++i) {
      const FastPath& fastPath = *runnableFastPaths()[i];
      const bool ran = fastPath.runs() > runsBefore[i];
      EXPECT_EQ(&fastPath == &chosenFastPath(), ran) << name << ": the " << fastPath.name << " build";
    }
  }
#if defined(STPCONV_AVX2_PATH)
  if (expected.back() != "avx2") GTEST_SKIP() << "this processor has no AVX2: the AVX2 build is neither run nor checked here";
#endif
}

}  // namespace
}  // namespace stpconv
