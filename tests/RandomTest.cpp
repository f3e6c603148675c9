#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "platform/common/ClockSeededRandom.h"

namespace {

TEST(ClockSeededRandom, DrawsDifferWhileTheClockStandsStill) {
  // A pass reseeds before each of its three draws; a coarse clock often
  // gives all three the same reading.
  Platform::ClockSeededRandom random;
  int equalPairs = 0;
  int sameSideOfHalf = 0;
  constexpr int Passes = 10000;
  for (int pass = 0; pass < Passes; ++pass) {
    std::array<float, 3> r{};
    for (float& draw : r) {
      random.Reseed(1234567890);
      draw = random.Next();
    }
    equalPairs += (r[0] == r[1]) + (r[1] == r[2]);
    // Left position and pose must not be tied to each other.
    sameSideOfHalf += (r[0] < 0.5f) == (r[2] < 0.5f);
  }
  EXPECT_EQ(equalPairs, 0);
  EXPECT_NEAR(sameSideOfHalf, Passes / 2, Passes / 20);
}

TEST(ClockSeededRandom, ValuesSpreadEvenlyOverZeroToOne) {
  Platform::ClockSeededRandom random;
  std::array<int, 10> buckets{};
  constexpr int Draws = 100000;
  for (int i = 0; i < Draws; ++i) {
    random.Reseed(static_cast<std::uint64_t>(i));
    const float r = random.Next();
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
    ++buckets[static_cast<std::size_t>(r * 10)];
  }
  for (int count : buckets) EXPECT_NEAR(count, Draws / 10, Draws / 100);
}

}  // namespace
