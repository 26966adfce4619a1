// The chunk functions of one build of the fast path against plain loops. This
// file is compiled once for each build (tests/CMakeLists.txt), so that every
// program's tests check the portable twins too, not only a program built with
// nothing else: a wrong zero-byte test in the portable code would otherwise
// pass on every x86-64 machine.
#include "dispatch/target.h"

// A build this program does not have (AVX2 in a portable program, say) compiles to nothing.
#if defined(STPCONV_TARGET_BUILT)
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "dispatch/processor.h"
#include "text/line_scan.h"

#define STPCONV_JOIN_OF(a, b) a##b
#define STPCONV_JOIN(a, b) STPCONV_JOIN_OF(a, b)
// ByteChunks_portable, ByteChunks_sse2, ByteChunks_avx2.
#define STPCONV_BUILD_SUITE STPCONV_JOIN(ByteChunks_, STPCONV_ISA)

// Called, never inlined, from the tests: only code between these marks may use the build's
// instructions.
STPCONV_TARGET_REGION_BEGIN
namespace stpconv {
inline namespace STPCONV_ISA {
namespace {
__attribute__((noinline)) std::uint64_t equalIn64(const char* at, char byte) { return bytesEqual<64>(at, byte); }
__attribute__((noinline)) bool nulIn64(const char* at) { return holdsNul<64>(at); }
__attribute__((noinline)) const char* lastLineEnd(const char* from, const char* to) {
  return findLastLineEnd(from, to);
}
}  // namespace
}  // namespace STPCONV_ISA
}  // namespace stpconv
STPCONV_TARGET_REGION_END

namespace stpconv {
inline namespace STPCONV_ISA {
namespace {

void skipWithoutTheBuildsProcessor() {
#if defined(STPCONV_TARGET_AVX2)
  if (!processorRunsAvx2()) GTEST_SKIP() << "this processor has no AVX2";
#endif
}

TEST(STPCONV_BUILD_SUITE, BytesEqualAndHoldsNulAgreeWithAPlainLoop) {
  skipWithoutTheBuildsProcessor();
  if (testing::Test::IsSkipped()) return;
  std::mt19937 random(7);
  char bytes[64 * 3];
  for (int round = 0; round < 2000; ++round) {
    // Few distinct values, so that matches are dense; every value sometimes; bytes just above and
    // below the one looked for, and 0x80 and 0xFF, which a wrong zero-byte test takes for it.
    const int values = round % 2 == 0 ? 4 : 256;
    for (char& b : bytes) b = static_cast<char>(round % 3 == 0 ? random() : '\n' - 1 + random() % values);
    if (round % 5 == 0) bytes[random() % sizeof bytes] = '\0';
    const char wanted = round % 7 == 0 ? '\0' : bytes[random() % sizeof bytes];
    for (int offset = 0; offset < 64 * 2; offset += 13) {
      std::uint64_t plain = 0;
      for (int i = 0; i < 64; ++i) plain |= std::uint64_t{bytes[offset + i] == wanted} << i;
      ASSERT_EQ(plain, equalIn64(bytes + offset, wanted)) << "round " << round << ", offset " << offset;
      bool nul = false;
      for (int i = 0; i < 64; ++i) nul = nul || bytes[offset + i] == '\0';
      ASSERT_EQ(nul, nulIn64(bytes + offset)) << "round " << round << ", offset " << offset;
    }
  }
}

TEST(STPCONV_BUILD_SUITE, FindsTheLastLineEndFromAnyDistance) {
  skipWithoutTheBuildsProcessor();
  if (testing::Test::IsSkipped()) return;
  std::string bytes(300, 'x');
  EXPECT_EQ(nullptr, lastLineEnd(bytes.data(), bytes.data() + bytes.size()));
  for (std::size_t at : {0, 1, 63, 64, 65, 150, 299}) {
    bytes[at] = '\n';
    EXPECT_EQ(bytes.data() + at, lastLineEnd(bytes.data(), bytes.data() + bytes.size())) << at;
    EXPECT_EQ(nullptr, lastLineEnd(bytes.data() + at + 1, bytes.data() + bytes.size())) << at;
    bytes[at] = 'x';
  }
}

}  // namespace
}  // namespace STPCONV_ISA
}  // namespace stpconv

#endif
