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

struct WidthCase {
  const char* name;
  const LevelTable* table;  // nullptr: the instant panel
  int from;
  int to;
  int speed;
  Threshold threshold;
  double width;
  friend void PrintTo(const WidthCase& c, std::ostream* out) { *out << c.name; }
};

class EdgeWidth : public testing::TestWithParam<WidthCase> {};

TEST_P(EdgeWidth, MatchesTheWidthWorkedOutByHand) {
  const WidthCase& c = GetParam();
  const StepResponse step =
      c.table ? stepResponse(*c.table, c.from, c.to) : instantStepResponse(c.from, c.to);
  const std::optional<double> width = edgeWidth(edgeProfile(step, c.speed), c.threshold);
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
                              Threshold::percent(10), (-1 + 64.5 / 90) - (-7 + 1.5 / 8)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EdgeWidth, IsUnknownWhereTheStepStalls) {
  // Halfway stops at 254, short of 0.2 % (254.49); Gray-Gray 12 stops 153 -> 204 at 202, short
  // of 97 % (202.47).
  EXPECT_FALSE(
      edgeWidth(edgeProfile(stepResponse(halfwayTable(), 0, 255), 3), Threshold::percent(0.2)));
  const StepResponse stalled = stepResponse(panelTable(12, 8), 153, 204);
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

// The profile is what the model's own frame sequence and integration show behind an edge. With the
// picture's new level in columns 0..99 and its old level in 100..199, column 100 + x displays c(n)
// for n = ceil(-x / speed) as long as no frame reaches across the wrap: up to speed 6, every
// column 100 - 14 * speed .. 105 reaches at most column 189 in the fifteen frames.
TEST(EdgeProfile, IsWhatTheMotionSimulationShowsBehindAnEdge) {
  const LevelTable table = panelTable(7, 8);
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
      const EdgeProfile profile = edgeProfile(stepResponse(table, from, to), speed);
      for (int x = 100 - 14 * speed; x <= 99; ++x) {
        ASSERT_EQ(perceived.at(1, x, 50), profile.perceivedAt(x - 100)) << "column " << x;
      }
    }
  }
}

}  // namespace
}  // namespace tftsim
