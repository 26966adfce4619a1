// Which build of the fast path runs. Every build is checked against the
// plain reference by the conversion tables; this checks that the program
// runs the fastest one the processor can.
#include "dispatch/fast_path_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stpconv {
namespace {

std::vector<std::string> namesOf(std::span<const FastPath* const> fastPaths) {
  std::vector<std::string> names;
  for (const FastPath* fastPath : fastPaths) names.emplace_back(fastPath->name);
  return names;
}

TEST(FastPath, TheFastestBuildTheProcessorRunsIsChosen) {
#if !defined(STPCONV_AVX2_PATH)
  EXPECT_EQ(std::vector<std::string>{"portable"}, namesOf(runnableFastPaths()));
  GTEST_SKIP() << "this program has only the portable build of the fast path (not x86-64, or built portable)";
#else
  // Asked here apart from the program's own check, so that a check that
  // never says yes cannot pass unseen.
  __builtin_cpu_init();
  const bool hasAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
  if (!hasAvx2) {
    EXPECT_EQ((std::vector<std::string>{"portable", "sse2"}), namesOf(runnableFastPaths()));
    EXPECT_STREQ("sse2", chosenFastPath().name);
    GTEST_SKIP() << "this processor has no AVX2: the AVX2 build is neither run nor checked here";
  }
  EXPECT_EQ((std::vector<std::string>{"portable", "sse2", "avx2"}), namesOf(runnableFastPaths()));
  EXPECT_STREQ("avx2", chosenFastPath().name);
#endif
}

}  // namespace
}  // namespace stpconv
