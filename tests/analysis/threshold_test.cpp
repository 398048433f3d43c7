#include "analysis/threshold.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace tftsim {
namespace {

struct FractionCase {
  const char* name;
  Threshold threshold;
  int span;
  double low;
  double high;
  // Progress in levels just reaching each fraction, and one level less.
  int reachesLow;
  int reachesHigh;
  friend void PrintTo(const FractionCase& c, std::ostream* out) { *out << c.name; }
};

class ThresholdFractions : public testing::TestWithParam<FractionCase> {};

TEST_P(ThresholdFractions, GiveTheTwoFractionsAndDecideReachingExactly) {
  const FractionCase& c = GetParam();
  const Fraction low = c.threshold.low(c.span);
  const Fraction high = c.threshold.high(c.span);
  EXPECT_DOUBLE_EQ(low.value(), c.low);
  EXPECT_DOUBLE_EQ(high.value(), c.high);
  // The thresholds are symmetric: what the high fraction leaves is the low one.
  EXPECT_DOUBLE_EQ(high.remainder(), c.low);
  EXPECT_TRUE(low.reachedBy(c.reachesLow, c.span));
  EXPECT_FALSE(low.reachedBy(c.reachesLow - 1, c.span));
  EXPECT_TRUE(high.reachedBy(c.reachesHigh, c.span));
  EXPECT_FALSE(high.reachedBy(c.reachesHigh - 1, c.span));
}

// Reaching levels worked out by hand: 10 % of 51 is 5.1, so 6 levels; 20 % of 255 is exactly 51,
// and 80 % exactly 204, which must count as reached although 0.8 is no exact double.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, ThresholdFractions,
    testing::Values(
        FractionCase{"Percent10Span51", Threshold::percent(10), 51, 0.1, 0.9, 6, 46},
        FractionCase{"Percent10Span255", Threshold::percent(10), 255, 0.1, 0.9, 26, 230},
        FractionCase{"Percent20Span255", Threshold::percent(20), 255, 0.2, 0.8, 51, 204},
        FractionCase{"Percent2Point5Span102", Threshold::percent(2.5), 102, 0.025, 0.975, 3, 100},
        FractionCase{"Percent3Span51", Threshold::percent(3), 51, 0.03, 0.97, 2, 50},
        FractionCase{"Levels1Span51", Threshold::levels(1), 51, 1.0 / 51, 50.0 / 51, 1, 50},
        FractionCase{"Levels5Span51", Threshold::levels(5), 51, 5.0 / 51, 46.0 / 51, 5, 46},
        FractionCase{"Levels25Span51", Threshold::levels(25), 51, 25.0 / 51, 26.0 / 51, 25, 26},
        FractionCase{"Levels1Span255", Threshold::levels(1), 255, 1.0 / 255, 254.0 / 255, 1, 254}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Threshold, RejectsValuesOutsideItsRange) {
  for (double percent : {0.0, -1.0, 50.0, 75.0, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THROW(Threshold::percent(percent), std::invalid_argument) << percent;
  }
  for (int levels : {0, -3, 26}) {
    EXPECT_THROW(Threshold::levels(levels), std::invalid_argument) << levels;
  }
  EXPECT_EQ(Threshold::percent(49.5).value(), 49.5);
  EXPECT_EQ(Threshold::levels(25).kind(), Threshold::Kind::Levels);
}

}  // namespace
}  // namespace tftsim
