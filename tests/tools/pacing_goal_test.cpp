// The pacing check's goal, part by part: a run that misses it says which part.

#include "pacing-check/pacing_goal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tftsim {
namespace {

// One case: the name that suffixes the test, the figures, and the messages expected, in the order
// unmetPacingGoals gives them.
struct GoalCase {
  const char* name;
  PacingFigures figures;
  std::vector<std::string> unmet;
};

class PacingGoal : public testing::TestWithParam<GoalCase> {};

TEST_P(PacingGoal, NamesEachPartThatIsMissed) {
  // Whole vectors are compared, so a missing, extra or reordered message fails the case.
  EXPECT_EQ(unmetPacingGoals(GetParam().figures), GetParam().unmet);
}

// These texts must match unmetPacingGoals exactly; the tick message carries its count, so each
// case writes it out, with "tick" for one.
const std::string kMean = "mean interval not within 1 % of the refresh interval";
const std::string kPercentile = "99th percentile not under 1.25 intervals";
const std::string kCpu = "CPU not under 10 % of a core";

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Figures, PacingGoal,
    testing::ValuesIn(std::vector<GoalCase>{
        {"Met", {16.667, 16.70, 20.0, 0, 2.0}, {}},
        {"MeanJustWithin", {10.0, 10.1, 12.0, 0, 9.9}, {}},
        {"MeanOff", {16.667, 17.0, 20.0, 0, 2.0}, {kMean}},
        {"SlowPercentile", {16.667, 16.667, 20.9, 0, 2.0}, {kPercentile}},
        {"TicksTooClose", {16.667, 16.667, 20.0, 3, 2.0}, {"3 ticks closer than half an interval"}},
        {"BusyCpu", {16.667, 16.667, 20.0, 0, 10.0}, {kCpu}},
        {"AllMissed",
         {16.667, 33.3, 40.0, 1, 50.0},
         {kMean, kPercentile, "1 tick closer than half an interval", kCpu}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tftsim
