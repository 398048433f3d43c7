#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/rounding.h"

namespace tftsim {
namespace {

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  const std::pair<double, double> cases[] = {
      {0.5, 0},     {1.5, 2},     {2.5, 2},        {75.5, 76},      {76.5, 76}, {115.5, 116},
      {127.5, 128}, {254.5, 254}, {76.500003, 77}, {0.49999999, 0}, {255, 255}, {0, 0}};
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(roundHalfEven(value), expected) << value;
  }
}

TEST(WeightedMean, MatchesAnExtendedQuotientStoredAsASingle) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coefficient(0.04f, 1.0f);
  std::uniform_int_distribution<int> weight(0, 255);
  for (int i = 0; i < 200000; ++i) {
    int a = weight(random), b = weight(random);
    if (a + b == 0) b = 1;
    const float x = coefficient(random), y = coefficient(random);
    const float expected = static_cast<float>(
        (a * static_cast<long double>(x) + b * static_cast<long double>(y)) / (a + b));
    ASSERT_EQ(weightedMean(a, x, b, y), expected) << a << " " << x << " " << b << " " << y;
  }
}

TEST(WeightedMean, QuotientsOnASinglesMidpointTakeTheExtendedPath) {
  // x and y one unit in the last place apart: their mean is exactly a midpoint between singles,
  // which the double quotient represents exactly and the extended one too (ties to even).
  const float x = 0.75f;
  const float y = std::nextafter(x, 1.0f);
  const float mean = weightedMean(1, x, 1, y);
  EXPECT_TRUE(isSingleMidpoint((static_cast<double>(x) + y) / 2));
  EXPECT_EQ(mean, static_cast<float>((static_cast<long double>(x) + y) / 2));
}

}  // namespace
}  // namespace tftsim

namespace tftsim {
namespace {

TEST(PerceivedLevel, SinglesAgreeWithDoublesForEverySumAtEverySpeed) {
  for (int speed = 1; speed <= 10; ++speed) {
    for (std::int32_t sum = 0; sum <= speed * 255 * 255; ++sum) {
      ASSERT_EQ(perceivedLevel(sum, static_cast<float>(speed)), perceivedLevelInDouble(sum, speed))
          << "sum " << sum << " speed " << speed;
    }
  }
}

TEST(PerceivedLevel, ExactHalvesGoToTheEvenLevel) {
  // Speed 4: the sums 4 * (n + 0.5)^2 for n = 0, 1, 2 and 127.
  const std::pair<std::int32_t, int> cases[] = {{1, 0}, {9, 2}, {25, 2}, {65025, 128}};
  for (const auto& [sum, level] : cases) EXPECT_EQ(perceivedLevel(sum, 4.0f), level) << sum;
}

}  // namespace
}  // namespace tftsim
