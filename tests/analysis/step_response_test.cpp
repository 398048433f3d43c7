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

// The overdriven step: frame 1 drives OD[b][a], every later frame b; the level follows the table
// from whatever the previous frame reached.
TEST(OverdrivenStep, DrivesPastTheTargetInTheFirstFrameOnly) {
  // Halfway, 102 -> 153 at 200 %: drive 153 + 102 = 255, c(1) = (255 + 102) / 2 = 178, then
  // (153 + c) / 2 rounded down: 165, 159, 156, 154, 153.
  const StepResponse rising = stepResponse(halfwayTable(), 102, 153, 200);
  EXPECT_EQ(std::vector<int>(rising.drives.begin(), rising.drives.begin() + 4),
            (std::vector<int>{102, 255, 153, 153}));
  EXPECT_EQ(levelsOf(rising, 7), (std::vector<int>{102, 178, 165, 159, 156, 154, 153, 153}));
  EXPECT_EQ(rising.progress(1), 76);  // past the span of 51
  EXPECT_EQ(overshootLevels(rising), 25);
  // 153 -> 102: drive 102 - 102 = 0, c(1) = 76, then back up: 89, 95, 98, 100, 101, stalling one
  // level short from below.
  const StepResponse falling = stepResponse(halfwayTable(), 153, 102, 200);
  EXPECT_EQ(falling.drives[1], 0);
  EXPECT_EQ(levelsOf(falling, 7), (std::vector<int>{153, 76, 89, 95, 98, 100, 101, 101}));
  EXPECT_EQ(overshootLevels(falling), 26);
  // At 0 % the drive is the target: the plain step, level for level.
  EXPECT_EQ(stepResponse(halfwayTable(), 102, 153, 0).levels,
            stepResponse(halfwayTable(), 102, 153).levels);
  EXPECT_EQ(overshootLevels(stepResponse(halfwayTable(), 102, 153)), 0);
  EXPECT_THROW(stepResponse(halfwayTable(), 102, 153, 401), std::invalid_argument);
  EXPECT_THROW(stepResponse(halfwayTable(), 102, 153, -1), std::invalid_argument);
}

// Clamping is real: a step to black or white cannot be driven past its target, a step between
// gray levels is driven only as far as black or white.
TEST(OverdrivenStep, IsClampedToTheLevelsThePanelHas) {
  const StepResponse toWhite = stepResponse(instantTable(), 51, 255, 400);
  EXPECT_EQ(toWhite.drives[1], 255);
  EXPECT_EQ(overshootLevels(toWhite), 0);
  const StepResponse toBlack = stepResponse(instantTable(), 204, 0, 400);
  EXPECT_EQ(toBlack.drives[1], 0);
  EXPECT_EQ(overshootLevels(toBlack), 0);
  // 153 -> 51 at 100 %: 51 - 102 = -51, driven to 0; the instant panel shows 0, then 51.
  const StepResponse clamped = stepResponse(instantTable(), 153, 51, 100);
  EXPECT_EQ(levelsOf(clamped, 3), (std::vector<int>{153, 0, 51, 51}));
  EXPECT_EQ(overshootLevels(clamped), 51);
}

// An instant panel overdriven shows the drive for one frame, then the target: the edge itself
// takes no time, settling takes the frame of the overshoot.
TEST(OverdrivenResponse, OnAnInstantPanelSettlesAfterTheOvershootsFrame) {
  const StepResponse step = stepResponse(instantTable(), 51, 153, 100);  // shows 255, then 153
  EXPECT_EQ(overshootLevels(step), 102);
  const ResponseTime time = responseTime(step, Threshold::percent(10));
  EXPECT_EQ(time.responseFrames, 0.0);
  // Frame 1 ends at 255, outside the band; frame 2 ends on its drive 153, so it gets there at
  // once, at the start of frame 2.
  EXPECT_EQ(time.settledFrames, 1.0);
  EXPECT_EQ(time.perceivedFrames, 1.0);
  EXPECT_TRUE(time.withinOneRefresh());
}

// On paper, halfway at 200 % (the levels above), 10 %, in spans of 51 levels:
// - 102 -> 153: frame 1 runs from 102 towards 255, 153 levels = 3 spans, to 77 levels = 77/51
//   from it. p = 0.1 (107.1) lies 147.9 = 2.9 spans from the drive, p = 0.9 2.1 spans: t(low) =
//   ln(2.9 / 3) / ln((77/51) / 3), t(high) = ln(2.1 / 3) / ln(...). The band is 153 +- 5.1: frame
//   3 ends at 159, outside, frame 4 at 156, inside; towards 153 the distance falls from 6/51 to
//   3/51 and crosses 5.1/51: settled = 3 + ln(5.1 / 6) / ln(3 / 6).
// - 153 -> 102: frame 1 runs from 153 towards 0, 3 spans, to 76 = 76/51 from it; p = 0.1 lies 2.9
//   spans from the drive and 0.9 2.1. The band is 102 +- 5.1: frame 3 ends at 95, outside, frame 4
//   at 98, inside; the distance to 102 falls from 7/51 to 4/51: settled = 3 + ln(5.1 / 7) /
//   ln(4 / 7).
struct OvershootCase {
  const char* name;
  int from;
  int to;
  double low;
  double high;
  double settled;
  friend void PrintTo(const OvershootCase& c, std::ostream* out) { *out << c.name; }
};

class OvershootingResponse : public testing::TestWithParam<OvershootCase> {};

TEST_P(OvershootingResponse, SettlesWhereTheFiguresWorkedOutByHandSay) {
  const OvershootCase& c = GetParam();
  const StepResponse step = stepResponse(halfwayTable(), c.from, c.to, 200);
  const Threshold threshold = Threshold::percent(10);
  EXPECT_NEAR(*crossingTime(step, threshold.low(51)), c.low, 1e-12);
  EXPECT_NEAR(*crossingTime(step, threshold.high(51)), c.high, 1e-12);
  const ResponseTime time = responseTime(step, threshold);
  ASSERT_TRUE(time.settledFrames && time.perceivedFrames);
  EXPECT_NEAR(*time.responseFrames, c.high - c.low, 1e-12);
  EXPECT_NEAR(*time.settledFrames, c.settled, 1e-12);
  EXPECT_NEAR(*time.perceivedFrames, c.settled - c.low, 1e-12);
  EXPECT_FALSE(time.withinOneRefresh());
}

INSTANTIATE_TEST_SUITE_P(Transitions, OvershootingResponse,
                         testing::Values(OvershootCase{"Rising102To153", 102, 153,
                                                       std::log(2.9 / 3) / std::log(77.0 / 153),
                                                       std::log(2.1 / 3) / std::log(77.0 / 153),
                                                       3 + std::log(5.1 / 6) / std::log(0.5)},
                                         OvershootCase{"Falling153To102", 153, 102,
                                                       std::log(2.9 / 3) / std::log(76.0 / 153),
                                                       std::log(2.1 / 3) / std::log(76.0 / 153),
                                                       3 + std::log(5.1 / 7) / std::log(4.0 / 7)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The overshoot carries the edge past the target at once, but a step that ends outside the band
// has no settled time, and so no perceived response.
TEST(OverdrivenResponse, AStepThatEndsOutsideTheBandNeverSettles) {
  // 153 -> 102 at 200 % ends at 101: within one level, not within 0.2 % (0.102 levels).
  const StepResponse step = stepResponse(halfwayTable(), 153, 102, 200);
  const ResponseTime strict = responseTime(step, Threshold::percent(0.2));
  EXPECT_TRUE(strict.responseFrames);
  EXPECT_FALSE(strict.settledFrames);
  EXPECT_FALSE(strict.perceivedFrames);
  const ResponseTime oneLevel = responseTime(step, Threshold::levels(1));
  ASSERT_TRUE(oneLevel.settledFrames);
  // 100 at frame 5 lies 2 levels past the target, 101 at frame 6 one: towards 102 the distance
  // falls from 2 to 1 and crosses 1 at the frame's end.
  EXPECT_NEAR(*oneLevel.settledFrames, 6, 1e-12);
}

// The panel's own table at Gray-Gray 7, Black-Gray 8.
TEST(OverdrivenStep, MatchesTheHandCheckAtTheDefaultSetting) {
  const LevelTable table = transitionTableFor({7, 8});
  const StepResponse strong = stepResponse(table, 51, 153, 100);
  EXPECT_EQ(strong.drives[1], 255);
  EXPECT_EQ(strong.levels[1], 187);
  EXPECT_EQ(overshootLevels(strong), 34);
  const StepResponse fall = stepResponse(table, 153, 51, 50);
  EXPECT_EQ(fall.drives[1], 0);
  EXPECT_EQ(fall.levels[1], 20);
  EXPECT_EQ(overshootLevels(fall), 31);
  const StepResponse exact = stepResponse(table, 51, 102, 50);
  EXPECT_EQ(exact.drives[1], 128);
  EXPECT_EQ(exact.levels[1], 102);
  EXPECT_EQ(overshootLevels(exact), 0);
}

// Without overdrive the settled time is t(high) and the perceived response the initial one, bit
// for bit, at real settings and thresholds, stalls included.
TEST(ResponseTime, WithoutOverdriveSettledIsTheUpperCrossingBitForBit) {
  for (const PanelSetting& panel : {PanelSetting{7, 8}, PanelSetting{12, 11}, PanelSetting{3, 2}}) {
    const LevelTable table = transitionTableFor(panel);
    for (const Threshold& threshold :
         {Threshold::percent(10), Threshold::percent(3), Threshold::levels(1)}) {
      for (int from : kReportLevels) {
        for (int to : kReportLevels) {
          if (from == to) continue;
          const StepResponse step = stepResponse(table, from, to);
          const ResponseTime time = responseTime(step, threshold);
          EXPECT_EQ(time.settledFrames, crossingTime(step, threshold.high(step.span())));
          EXPECT_EQ(time.perceivedFrames, time.responseFrames);
          EXPECT_EQ(overshootLevels(step), 0);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tftsim
