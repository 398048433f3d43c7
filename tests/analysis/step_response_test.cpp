#include "analysis/step_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/panel_report.h"
#include "reference_tables.h"

namespace tftsim {
namespace {

using test::halfwayTable;
using test::instantTable;

std::vector<int> levelsOf(const StepResponse& step, int frames) {
  return std::vector<int>(step.levels.begin(), step.levels.begin() + frames + 1);
}

TEST(StepResponse, FollowsTheTableFrameByFrame) {
  // Halfway, rising from 0: (255 + c) / 2 rounded down, which stops one level short.
  const StepResponse rising = stepResponse(halfwayTable(), 0, 255);
  EXPECT_EQ(levelsOf(rising, 10),
            (std::vector<int>{0, 127, 191, 223, 239, 247, 251, 253, 254, 254, 254}));
  EXPECT_EQ(rising.levels[64], 254);
  EXPECT_EQ(rising.progress(8), 254);
  // Falling from 255: c / 2 rounded down reaches 0.
  const StepResponse falling = stepResponse(halfwayTable(), 255, 0);
  EXPECT_EQ(levelsOf(falling, 9), (std::vector<int>{255, 127, 63, 31, 15, 7, 3, 1, 0, 0}));
  EXPECT_EQ(falling.progress(1), 128);
  EXPECT_EQ(falling.span(), 255);
  EXPECT_EQ(instantStepResponse(51, 204).levelAfter(100), 204);
  EXPECT_THROW(stepResponse(instantTable(), 51, 51), std::invalid_argument);
  EXPECT_THROW(stepResponse(instantTable(), 0, 256), std::invalid_argument);
}

TEST(ResponseTime, AnInstantPanelTakesNoTimeAndIsWithinOneRefresh) {
  // c(1) is the target: the first frame reaches any fraction with e1 = 0, so t = 1 - 1 = 0.
  for (const Threshold& threshold : {Threshold::percent(10), Threshold::levels(1)}) {
    for (auto [from, to] : {std::pair{0, 255}, {255, 0}, {102, 153}}) {
      SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
      const ResponseTime time = responseTime(stepResponse(instantTable(), from, to), threshold);
      EXPECT_EQ(time.responseFrames, 0.0);
      EXPECT_EQ(time.settledFrames, 0.0);
      EXPECT_TRUE(time.withinOneRefresh());
    }
  }
}

struct HalfwayCase {
  const char* name;
  int from;
  int to;
  Threshold threshold;
  double low;   // t(low), frames
  double high;  // t(high), frames
  friend void PrintTo(const HalfwayCase& c, std::ostream* out) { *out << c.name; }
};

class HalfwayResponse : public testing::TestWithParam<HalfwayCase> {};

TEST_P(HalfwayResponse, MatchesTheFiguresWorkedOutByHand) {
  const HalfwayCase& c = GetParam();
  const StepResponse step = stepResponse(halfwayTable(), c.from, c.to);
  EXPECT_NEAR(*crossingTime(step, c.threshold.low(step.span())), c.low, 1e-12);
  const ResponseTime time = responseTime(step, c.threshold);
  ASSERT_TRUE(time.settledFrames);
  EXPECT_NEAR(*time.settledFrames, c.high, 1e-12);
  EXPECT_NEAR(*time.responseFrames, c.high - c.low, 1e-12);
  EXPECT_FALSE(time.withinOneRefresh());
}

// On paper, with e(n) = 1 - p(n) the distance left after n frames:
// - 0 -> 255: c = 0, 127, 191, 223, 239, ..., 254; e = 255, 128, 64, 32, 16, 8, 4, 2, 1 (/255).
//   10 %: p(1) = 127/255 >= 0.1 first, so t(0.1) = ln(0.9) / ln(128/255); p(3) = 223/255 < 0.9 <=
//   p(4) = 239/255, so t(0.9) = 3 + ln(0.1 / (32/255)) / ln(16/32).
//   1 level: c(1) = 127 >= 1, t = ln(254/255) / ln(128/255); 254 first at frame 8, from 253:
//   t = 7 + ln((1/255) / (2/255)) / ln(1/2) = 8.
// - 255 -> 0: c = 255, 127, 63, 31, 15, 7, 3, 1, 0; e = c/255.
//   10 %: t(0.1) = ln(0.9) / ln(127/255); 1 - p(4) = 15/255 <= 0.1 < 31/255, so
//   t(0.9) = 3 + ln(25.5/31) / ln(15/31).
//   0.2 %: 1 - p must be at most 0.51/255, first at frame 8, where e1 = 0: t = 8 - 1 = 7.
// - 51 -> 102: c = 51, 76, 89, 95, 98, 100, 101, 101; e = 51, 26, 13, 7, 4, 2, 1 (/51).
//   10 %: t(0.1) = ln(0.9) / ln(26/51); 4/51 <= 0.1 < 7/51, t(0.9) = 3 + ln(5.1/7) / ln(4/7).
// - 153 -> 102: c = 153, 127, 114, 108, 105, 103, 102; e = 51, 25, 12, 6, 3, 1, 0 (/51).
//   10 %: t(0.1) = ln(0.9) / ln(25/51); 3/51 <= 0.1 < 6/51, t(0.9) = 3 + ln(5.1/6) / ln(3/6).
INSTANTIATE_TEST_SUITE_P(
    Transitions, HalfwayResponse,
    testing::Values(HalfwayCase{"BlackToWhite10Percent", 0, 255, Threshold::percent(10),
                                std::log(0.9) / std::log(128.0 / 255),
                                3 + std::log(0.1 / (32.0 / 255)) / std::log(0.5)},
                    HalfwayCase{"BlackToWhiteWithinOneLevel", 0, 255, Threshold::levels(1),
                                std::log(254.0 / 255) / std::log(128.0 / 255), 8},
                    HalfwayCase{"WhiteToBlack10Percent", 255, 0, Threshold::percent(10),
                                std::log(0.9) / std::log(127.0 / 255),
                                3 + std::log(25.5 / 31) / std::log(15.0 / 31)},
                    HalfwayCase{"WhiteToBlackReachingBlack", 255, 0, Threshold::percent(0.2),
                                std::log(0.998) / std::log(127.0 / 255), 7},
                    HalfwayCase{"Gray51To102", 51, 102, Threshold::percent(10),
                                std::log(0.9) / std::log(26.0 / 51),
                                3 + std::log(5.1 / 7) / std::log(4.0 / 7)},
                    HalfwayCase{"Gray153To102", 153, 102, Threshold::percent(10),
                                std::log(0.9) / std::log(25.0 / 51),
                                3 + std::log(5.1 / 6) / std::log(0.5)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResponseTime, AStallShortOfTheUpperFractionIsNotReached) {
  // Halfway to 255 stops at 254: 0.2 % asks for 254.49.
  const ResponseTime halfway =
      responseTime(stepResponse(halfwayTable(), 0, 255), Threshold::percent(0.2));
  EXPECT_FALSE(halfway.settledFrames);
  EXPECT_FALSE(halfway.responseFrames);
  EXPECT_FALSE(halfway.withinOneRefresh());
}

// A real setting: Gray-Gray 12 makes every fraction between levels at or above the dark range
// exactly 0.25, so an entry is c + (t - c) / 4 rounded with halves to even. From 153 to 204:
// 165.75 -> 166, 175.5 -> 176, 183, 188.25 -> 188, 192, 195, 197.25 -> 197, 198.75 -> 199,
// 200.25 -> 200, 201, 201.75 -> 202, and then 202.5 -> 202 for ever: two levels short, at 49/51.
// From 102 to 153 the same steps end one level short, at 152 (50/51).
TEST(ResponseTime, RoundingStallsASlowTransitionAtARealSetting) {
  const LevelTable table = transitionTableFor({12, 8});
  const StepResponse stalled = stepResponse(table, 153, 204);
  EXPECT_EQ(levelsOf(stalled, 12),
            (std::vector<int>{153, 166, 176, 183, 188, 192, 195, 197, 199, 200, 201, 202, 202}));
  EXPECT_EQ(stalled.levels[64], 202);
  const StepResponse oneShort = stepResponse(table, 102, 153);
  EXPECT_EQ(oneShort.levels[64], 152);

  // 97 % of 51 levels is 49.47: 49 is not enough, 50 is.
  EXPECT_TRUE(responseTime(stalled, Threshold::percent(10)).settledFrames);
  EXPECT_FALSE(responseTime(stalled, Threshold::percent(3)).settledFrames);
  EXPECT_TRUE(responseTime(oneShort, Threshold::percent(3)).settledFrames);
  // Within one level: 202 is two short, 152 exactly one, which counts.
  EXPECT_FALSE(responseTime(stalled, Threshold::levels(1)).responseFrames);
  const ResponseTime exactlyOne = responseTime(oneShort, Threshold::levels(1));
  ASSERT_TRUE(exactlyOne.settledFrames);
  // 115, 124, 131, 136, 140, 143, 146, 148, 149, 150, 151, then 152 in frame 12 (151.5 goes to
  // the even 152): e0 = 2/51, e1 = 1/51 = 1 - f, so t = 11 + 1.
  EXPECT_NEAR(*exactlyOne.settledFrames, 12, 1e-12);
}

}  // namespace
}  // namespace tftsim
