// Strings and buffers that report failure to grow: what is left behind when one is moved.
#include "memory/fallible_string.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace stpconv {
namespace {

TEST(FallibleString, AStringMovedFromIsEmptyAndGrowsAgain) {
  ByteString from;
  ASSERT_TRUE(from.assign("12345678"));
  ByteString to(std::move(from));
  EXPECT_EQ("12345678", to.view());
  // A moved-from string keeps no size or room of the buffer it gave away.
  EXPECT_EQ(0u, from.size());  // NOLINT(bugprone-use-after-move): what moving leaves is the point
  EXPECT_STREQ("", from.c_str());
  ASSERT_TRUE(from.append("abc"));
  EXPECT_EQ("abc", from.view());

  ByteString other;
  ASSERT_TRUE(other.assign(std::string(100, 'x')));
  other = std::move(to);
  EXPECT_EQ("12345678", other.view());
  EXPECT_EQ(0u, to.size());  // NOLINT(bugprone-use-after-move)
  ASSERT_TRUE(to.append('y'));
  EXPECT_STREQ("y", to.c_str());
}

TEST(ByteBuffer, ABufferMovedFromHoldsNothingAndGrowsAgain) {
  ByteBuffer from;
  ASSERT_TRUE(from.reserve(64, 0));
  ByteBuffer to(std::move(from));
  EXPECT_NE(nullptr, to.data());
  // It must not think it still has the room: reserving gives it memory again.
  ASSERT_TRUE(from.reserve(16, 0));  // NOLINT(bugprone-use-after-move)
  ASSERT_NE(nullptr, from.data());
  from.data()[15] = 'z';
  EXPECT_EQ('z', from.data()[15]);
}

}  // namespace
}  // namespace stpconv
