#include "analysis/edge_profile.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "analysis/panel_report.h"
#include "core/motion_simulation.h"
#include "reference_tables.h"

namespace tftsim {
namespace {

using test::halfwayTable;
using test::instantTable;

std::vector<int> perceivedLevels(const EdgeProfile& profile, int from, int downTo) {
  std::vector<int> levels;
  for (int x = from; x >= downTo; --x) levels.push_back(profile.perceivedAt(x));
  return levels;
}

TEST(EdgeProfile, IsTheRootMeanSquareOfTheTrailRoundedHalvesToEven) {
  // Halfway, 0 -> 255 at speed 2: columns -1 and -2 display c(1) = 127, -3 and -4 c(2) = 191, then
  // 223 and 239. Windows of two columns from x = -1 leftwards: (127, 0) gives 89.8 -> 90; 127;
  // (191, 127) sqrt(26305) = 162.19 -> 162; 191; (223, 191) sqrt(43105) = 207.62 -> 208; 223;
  // (239, 223) sqrt(53425) = 231.14 -> 231; 239.
  const EdgeProfile halfway = edgeProfile(stepResponse(halfwayTable(), 0, 255), 2);
  EXPECT_EQ(perceivedLevels(halfway, 1, -8),
            (std::vector<int>{0, 0, 90, 127, 162, 191, 208, 223, 231, 239}));
  // Far left it shows where the step stalls, 254.
  EXPECT_EQ(halfway.perceivedAt(-1000), 254);
  EXPECT_EQ(halfway.progressAt(-1000), 254);

  // Instant, speed 4: a window with k of its 4 columns at 255 is 255 * sqrt(k / 4): 127.5 goes to
  // the even 128, then 180.3 -> 180, 220.8 -> 221.
  const EdgeProfile instant = edgeProfile(instantStepResponse(0, 255), 4);
  EXPECT_EQ(perceivedLevels(instant, 0, -5), (std::vector<int>{0, 128, 180, 221, 255, 255}));
  // Falling, the same windows hold k columns at 0 and 4 - k at 255.
  const EdgeProfile falling = edgeProfile(instantStepResponse(255, 0), 4);
  EXPECT_EQ(perceivedLevels(falling, 0, -5), (std::vector<int>{255, 221, 180, 128, 0, 0}));
  EXPECT_EQ(falling.progressAt(-2), 75);
}

// A strobed backlight: the eye integrates over w = speed * duty / 100 columns, m = floor(w) whole
// ones and a share f = w - m of the next, S = sum of D^2 + f * D(x + m)^2, P = round(sqrt(S / w)).
TEST(EdgeProfile, WithAStrobeIsTheRootOverTheWidthItLights) {
  // Instant, speed 5 at 50 %: w = 2.5. Rising, column -k holds k of the whole columns at 255 (k =
  // 1, 2), then all and the share: 255 * sqrt(1 / 2.5) = 161.27 -> 161, 255 * sqrt(2 / 2.5) =
  // 228.08 -> 228, 255.
  const EdgeProfile rising = edgeProfile(instantStepResponse(0, 255), 5, 50);
  EXPECT_EQ(perceivedLevels(rising, 0, -4), (std::vector<int>{0, 161, 228, 255, 255}));
  // Falling, the whole columns left of the edge are 0 and the share lies right of it: 2.5 - k
  // columns at 255, sqrt(1.5 / 2.5) = 197.52 -> 198, sqrt(0.5 / 2.5) = 114.04 -> 114, then 0. Not
  // the mirror of the rise: a share of a column is not a whole one.
  const EdgeProfile falling = edgeProfile(instantStepResponse(255, 0), 5, 50);
  EXPECT_EQ(perceivedLevels(falling, 0, -4), (std::vector<int>{255, 198, 114, 0, 0}));

  // Halfway, speed 3 at 50 %: w = 1.5, each column with half the next to its right. Columns -1..-3
  // display 127, -4..-6 191, -7..-9 223, -10.. 239: (127^2 + 0) / 1.5 -> 103.70 -> 104; 127; 127;
  // (191^2 + 127^2 / 2) / 1.5 = 29697 -> 172.33 -> 172; 191; 191; (223^2 + 191^2 / 2) / 1.5 =
  // 45313 -> 212.87 -> 213; 223; 223; (239^2 + 223^2 / 2) / 1.5 = 54657 -> 233.79 -> 234.
  const EdgeProfile halfway = edgeProfile(stepResponse(halfwayTable(), 0, 255), 3, 50);
  EXPECT_EQ(perceivedLevels(halfway, -1, -10),
            (std::vector<int>{104, 127, 127, 172, 191, 191, 213, 223, 223, 234}));

  // Under one column (speed 3 at 25 %: w = 0.75) the eye sees each column's own level: the trail.
  const EdgeProfile narrow = edgeProfile(stepResponse(halfwayTable(), 0, 255), 3, 25);
  EXPECT_EQ(perceivedLevels(narrow, 0, -7),
            (std::vector<int>{0, 127, 127, 127, 191, 191, 191, 223}));
  // A whole width of fewer columns than the speed is the model's own integration over them.
  EXPECT_EQ(perceivedLevels(edgeProfile(instantStepResponse(0, 255), 4, 50), 0, -3),
            perceivedLevels(edgeProfile(instantStepResponse(0, 255), 2), 0, -3));
}

TEST(EdgeProfile, RejectsAWidthTheSpeedCannotHave) {
  EXPECT_THROW(edgeProfile(instantStepResponse(0, 255), 5, IntegrationWidth{6, 6, 0}),
               std::invalid_argument);
  EXPECT_THROW(edgeProfile(instantStepResponse(0, 255), 5, IntegrationWidth{0, 0, 0}),
               std::invalid_argument);
  EXPECT_THROW(edgeProfile(instantStepResponse(0, 255), 5, 0.0), std::invalid_argument);
  EXPECT_THROW(edgeProfile(instantStepResponse(0, 255), 5, 100.5), std::invalid_argument);
  EXPECT_THROW(edgeProfile(instantStepResponse(0, 255), 1001), std::invalid_argument);
  EXPECT_THROW(edgeProfile(instantStepResponse(0, 255), 0), std::invalid_argument);
}

struct WidthCase {
  const char* name;
  const LevelTable* table;  // nullptr: the instant panel
  int from;
  int to;
  int speed;
  Threshold threshold;
  double width;
  double duty = 100;
  friend void PrintTo(const WidthCase& c, std::ostream* out) { *out << c.name; }
};

class EdgeWidth : public testing::TestWithParam<WidthCase> {};

TEST_P(EdgeWidth, MatchesTheWidthWorkedOutByHand) {
  const WidthCase& c = GetParam();
  const StepResponse step =
      c.table ? stepResponse(*c.table, c.from, c.to) : instantStepResponse(c.from, c.to);
  const std::optional<double> width = edgeWidth(edgeProfile(step, c.speed, c.duty), c.threshold);
  ASSERT_TRUE(width);
  EXPECT_NEAR(*width, c.width, 1e-12);
}

// Crossings on paper, a fraction f of 255 levels being F = 255 f (10 %: 25.5 and 229.5): the
// first column x from the edge whose progress d(x) reaches F, and x + (d(x) - F) / (d(x) -
// d(x + 1)).
// - Instant, speed 1: column -1 is complete: -1 + 0.9 and -1 + 0.1, width 0.8.
// - Instant, speed 2: levels 180, 255: -1 + 154.5/180 and -2 + 25.5/75.
// - Instant, speed 4: levels 128, 180, 221, 255: -1 + 102.5/128 and -4 + 25.5/34.
// - Instant, speed 5: levels 114, 161, 198, 228, 255: -1 + 88.5/114 and -5 + 25.5/27; within 5
//   levels, F = 5 and 250: -1 + 109/114 and -5 + 5/27. Falling, the progress is the same.
// - Halfway, speed 1, rising: levels c(n) at column -n: 127 first reaches 25.5, -1 + 101.5/127;
//   239 first reaches 229.5, after 223: -4 + 9.5/16.
// - Halfway, speed 1, falling: progress 255 - c = 128, 192, 224, 240: -1 + 102.5/128 and
//   -4 + 10.5/16.
// - Halfway, speed 2, rising (levels above): -1 + 64.5/90 and -7 + 1.5/8.
// At 50 % duty, from the profiles above:
// - Instant, speed 4: w = 2, the levels of speed 2, 180 and 255, either way.
// - Instant, speed 5, rising: 161, 228, 255: -1 + 135.5/161 and -3 + 25.5/27; falling, progress
//   57, 141, 255: -1 + 31.5/57 and -3 + 25.5/114.
// - Instant, speed 1: w = 0.5, the displayed step itself, 0.8 as at speed 1.
// - Halfway, speed 2: w = 1, the displayed trail 127, 127, 191, 191, 223, 223, 239: -1 + 101.5/127
//   and -7 + 9.5/16.
// - Halfway, speed 3: 104, 127, 127, 172, 191, 191, 213, 223, 223, 234: -1 + 78.5/104 and
//   -10 + 4.5/11.
INSTANTIATE_TEST_SUITE_P(
    Edges, EdgeWidth,
    testing::Values(WidthCase{"InstantSpeed1", nullptr, 0, 255, 1, Threshold::percent(10), 0.8},
                    WidthCase{"InstantSpeed2", nullptr, 0, 255, 2, Threshold::percent(10),
                              (-1 + 154.5 / 180) - (-2 + 25.5 / 75)},
                    WidthCase{"InstantSpeed4", nullptr, 0, 255, 4, Threshold::percent(10),
                              (-1 + 102.5 / 128) - (-4 + 25.5 / 34)},
                    WidthCase{"InstantSpeed5", nullptr, 0, 255, 5, Threshold::percent(10),
                              (-1 + 88.5 / 114) - (-5 + 25.5 / 27)},
                    WidthCase{"InstantSpeed5Falling", nullptr, 255, 0, 5, Threshold::percent(10),
                              (-1 + 88.5 / 114) - (-5 + 25.5 / 27)},
                    WidthCase{"InstantSpeed5Within5Levels", nullptr, 0, 255, 5,
                              Threshold::levels(5), (-1 + 109.0 / 114) - (-5 + 5.0 / 27)},
                    WidthCase{"HalfwaySpeed1Rising", &halfwayTable(), 0, 255, 1,
                              Threshold::percent(10), (-1 + 101.5 / 127) - (-4 + 9.5 / 16)},
                    WidthCase{"HalfwaySpeed1Falling", &halfwayTable(), 255, 0, 1,
                              Threshold::percent(10), (-1 + 102.5 / 128) - (-4 + 10.5 / 16)},
                    WidthCase{"HalfwaySpeed2Rising", &halfwayTable(), 0, 255, 2,
                              Threshold::percent(10), (-1 + 64.5 / 90) - (-7 + 1.5 / 8)},
                    WidthCase{"InstantSpeed4HalfDuty", nullptr, 0, 255, 4, Threshold::percent(10),
                              (-1 + 154.5 / 180) - (-2 + 25.5 / 75), 50},
                    WidthCase{"InstantSpeed4HalfDutyFalling", nullptr, 255, 0, 4,
                              Threshold::percent(10), (-1 + 154.5 / 180) - (-2 + 25.5 / 75), 50},
                    WidthCase{"InstantSpeed5HalfDuty", nullptr, 0, 255, 5, Threshold::percent(10),
                              (-1 + 135.5 / 161) - (-3 + 25.5 / 27), 50},
                    WidthCase{"InstantSpeed5HalfDutyFalling", nullptr, 255, 0, 5,
                              Threshold::percent(10), (-1 + 31.5 / 57) - (-3 + 25.5 / 114), 50},
                    WidthCase{"InstantSpeed1HalfDuty", nullptr, 0, 255, 1, Threshold::percent(10),
                              0.8, 50},
                    WidthCase{"HalfwaySpeed2HalfDuty", &halfwayTable(), 0, 255, 2,
                              Threshold::percent(10), (-1 + 101.5 / 127) - (-7 + 9.5 / 16), 50},
                    WidthCase{"HalfwaySpeed3HalfDuty", &halfwayTable(), 0, 255, 3,
                              Threshold::percent(10), (-1 + 78.5 / 104) - (-10 + 4.5 / 11), 50}),
    [](const auto& info) { return std::string(info.param.name); });

// The corona: behind an overdriven edge the perceived level passes the target.
TEST(EdgeProfile, ShowsTheOvershootOfAnOverdrivenStepAsACorona) {
  // Halfway, 102 -> 153 at 200 % (c = 102, 178, 165, 159, ...), speed 2: columns -1 and -2 show
  // 178, -3 and -4 165. The window (178, 102) gives sqrt(21044) = 145.07 -> 145, (178, 178) 178,
  // (165, 178) sqrt(29453) = 171.62 -> 172, (165, 165) 165.
  const EdgeProfile corona = edgeProfile(stepResponse(halfwayTable(), 102, 153, 200), 2);
  EXPECT_EQ(perceivedLevels(corona, -1, -4), (std::vector<int>{145, 178, 172, 165}));
  EXPECT_EQ(edgeOvershootLevels(corona), 25);
  // Falling at a strobe of 50 % (w = 1): the columns themselves, down to 76, 26 past 102.
  const EdgeProfile dark = edgeProfile(stepResponse(halfwayTable(), 153, 102, 200), 2, 50);
  EXPECT_EQ(perceivedLevels(dark, -1, -3), (std::vector<int>{76, 76, 89}));
  EXPECT_EQ(edgeOvershootLevels(dark), 26);
  // Without overdrive no column passes the target; to white the drive is clamped.
  EXPECT_EQ(edgeOvershootLevels(edgeProfile(stepResponse(halfwayTable(), 102, 153), 2)), 0);
  EXPECT_EQ(edgeOvershootLevels(edgeProfile(stepResponse(instantTable(), 51, 255, 400), 7)), 0);
}

TEST(EdgeWidth, IsUnknownWhereTheStepStalls) {
  // Halfway stops at 254, short of 0.2 % (254.49); Gray-Gray 12 stops 153 -> 204 at 202, short
  // of 97 % (202.47).
  EXPECT_FALSE(
      edgeWidth(edgeProfile(stepResponse(halfwayTable(), 0, 255), 3), Threshold::percent(0.2)));
  const StepResponse stalled = stepResponse(transitionTableFor({12, 8}), 153, 204);
  for (int speed = 1; speed <= 10; ++speed) {
    EXPECT_FALSE(edgeWidth(edgeProfile(stalled, speed), Threshold::percent(3))) << speed;
    EXPECT_TRUE(edgeWidth(edgeProfile(stalled, speed), Threshold::percent(10))) << speed;
  }
}

TEST(EdgeWidth, OfAnInstantPanelIsAboutFourFifthsOfTheSpeedEitherWay) {
  for (int speed = 1; speed <= 10; ++speed) {
    const double rising =
        *edgeWidth(edgeProfile(instantStepResponse(0, 255), speed), Threshold::percent(10));
    const double falling =
        *edgeWidth(edgeProfile(instantStepResponse(255, 0), speed), Threshold::percent(10));
    EXPECT_NEAR(rising, falling, 1e-12) << speed;
    EXPECT_NEAR(rising / speed, 0.8, 0.05) << speed;
  }
}

// The profile is what the model's own frame sequence and integration show behind an edge, at any
// duty. With the picture's new level in columns 0..99 and its old level in 100..199, column 100 + x
// displays c(n) for n = ceil(-x / speed) as long as no frame reaches across the wrap: up to speed
// 6, every column 100 - 14 * speed .. 105 reaches at most column 189 in the fifteen frames.
TEST(EdgeProfile, IsWhatTheMotionSimulationShowsBehindAnEdge) {
  const LevelTable table = transitionTableFor({7, 8});
  for (auto [from, to] : {std::pair{0, 255}, {255, 0}, {51, 204}, {204, 102}}) {
    ColourPlanes source;
    for (int p = 0; p < 3; ++p)
      for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 100; ++y) source.at(p, x, y) = static_cast<Level>(x < 100 ? to : from);
    for (int speed = 1; speed <= 6; ++speed) {
      SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to) + " at speed " +
                   std::to_string(speed));
      ColourPlanes displayed;
      ColourPlanes perceived;
      SimulateMotion(source, table, speed, displayed, perceived);
      for (const double duty : {100.0, 75.0, 50.0, 37.5, 12.5}) {
        SCOPED_TRACE(std::to_string(duty) + " % duty");
        IntegrateMotion(displayed, speed, duty, perceived);
        const EdgeProfile profile = edgeProfile(stepResponse(table, from, to), speed, duty);
        for (int x = 100 - 14 * speed; x <= 99; ++x) {
          ASSERT_EQ(perceived.at(1, x, 50), profile.perceivedAt(x - 100)) << "column " << x;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tftsim
