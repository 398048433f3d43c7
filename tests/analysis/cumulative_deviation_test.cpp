#include "analysis/cumulative_deviation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/panel_report.h"
#include "core/engine.h"
#include "reference_tables.h"

namespace tftsim {
namespace {

// A step from `from` to `to` whose frames end on `levels` (c(1), c(2), ...), the last one held to
// frame 64.
StepResponse stepOf(int from, int to, const std::vector<int>& levels) {
  StepResponse step;
  step.from = from;
  step.to = to;
  step.levels[0] = static_cast<Level>(from);
  for (int n = 1; n <= StepResponse::kFrames; ++n) {
    const std::size_t i = std::min<std::size_t>(n - 1, levels.size() - 1);
    step.levels[n] = static_cast<Level>(levels[i]);
  }
  return step;
}

// The deviation as an area under the displayed level, summed in small slices of time, apart from
// the sums of whole refreshes the figure is made of.
double areaOver100Ms(const StepResponse& step, double refreshRateHz) {
  const double refreshMs = 1000 / refreshRateHz;
  constexpr int kSlices = 1'000'000;
  double area = 0;
  for (int i = 0; i < kSlices; ++i) {
    const double t = (i + 0.5) * 100.0 / kSlices;
    const int frame = static_cast<int>(t / refreshMs) + 1;
    area += std::abs(step.levelAfter(frame) - step.to) * 100.0 / kSlices;
  }
  return area;
}

struct DeviationCase {
  const char* name;
  int from;
  int to;
  std::vector<int> levels;
  double refreshRateHz;
  double refreshLevelMs;
  double first100MsLevelMs;
  double ms;
  double compliancePercent;
};

class CumulativeDeviationCases : public testing::TestWithParam<DeviationCase> {};

TEST_P(CumulativeDeviationCases, FollowsItsDefinition) {
  const DeviationCase& c = GetParam();
  const StepResponse step = stepOf(c.from, c.to, c.levels);
  const CumulativeDeviation deviation = cumulativeDeviation(step, c.refreshRateHz);
  EXPECT_NEAR(deviation.refreshLevelMs, c.refreshLevelMs, 1e-9);
  EXPECT_NEAR(deviation.first100MsLevelMs, c.first100MsLevelMs, 1e-9);
  EXPECT_NEAR(deviation.ms, c.ms, 1e-9);
  EXPECT_NEAR(deviation.compliancePercent, c.compliancePercent, 1e-9);
  EXPECT_NEAR(deviation.first100MsLevelMs, areaOver100Ms(step, c.refreshRateHz),
              1e-3 * std::max(1.0, c.first100MsLevelMs));
}

constexpr double k60 = 1000.0 / 60;

INSTANTIATE_TEST_SUITE_P(
    Steps, CumulativeDeviationCases,
    testing::Values(
        DeviationCase{"instant", 0, 255, {255}, 60, 0, 0, 0, 100},
        // Half the step in the first refresh, the rest in the second: half a refresh's delay.
        DeviationCase{"two_refreshes", 0, 100, {50, 100}, 60, 50 * k60, 50 * k60, k60 / 2, 50},
        DeviationCase{
            "falling_in_two", 204, 51, {102, 51}, 60, 51 * k60, 51 * k60, k60 / 3, 100.0 * 2 / 3},
        // A pure delay of one refresh deviates as an ideal step one refresh late.
        DeviationCase{"one_refresh_late",
                      51,
                      153,
                      {51, 153},
                      144,
                      102 * 1000.0 / 144,
                      102 * 1000.0 / 144,
                      1000.0 / 144,
                      0},
        // Overshoot is deviation too, and counts against the compliance.
        DeviationCase{"overshoot", 0, 100, {120, 100}, 60, 20 * k60, 20 * k60, k60 / 5, 80},
        DeviationCase{
            "overshoot_past_the_step", 0, 100, {250, 100}, 60, 150 * k60, 150 * k60, 1.5 * k60, 0},
        // Never moving: the whole window, wherever the refreshes end; at 1 Hz the first refresh
        // counts only its first tenth, at 90 Hz the tenth refresh only its first ninth.
        DeviationCase{"stalled_60", 0, 200, {0}, 60, 200 * k60, 200 * 100, 100, 0},
        DeviationCase{"stalled_1", 0, 200, {0}, 1, 200 * 1000, 200 * 100, 100, 0},
        DeviationCase{"stalled_90", 255, 0, {255}, 90, 255 * 1000 / 90.0, 255 * 100, 100, 0},
        // At 1000 Hz the window holds 100 refreshes: past frame 64 its level holds.
        DeviationCase{"held_past_64",
                      0,
                      10,
                      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5},
                      1000,
                      10,
                      63 * 10 + 37 * 5,
                      63 + 37 * 0.5,
                      0}),
    [](const testing::TestParamInfo<DeviationCase>& info) { return std::string(info.param.name); });

TEST(CumulativeDeviation, RejectsARateThatIsNotOverZero) {
  const StepResponse step = instantStepResponse(0, 255);
  EXPECT_THROW(cumulativeDeviation(step, 0), std::invalid_argument);
  EXPECT_THROW(cumulativeDeviation(step, -60), std::invalid_argument);
}

// The report takes each transition's deviation at its refresh rate, with its overdrive, and sums
// them up: the mean, and the means of the three lowest and three highest.
TEST(CumulativeDeviation, TheReportSumsUpItsTransitions) {
  const PanelReport instant = panelReport(test::instantTable(), {}, {60});
  for (const TransitionFigures& figures : instant.transitions) {
    EXPECT_EQ(figures.deviation.ms, 0);
    EXPECT_EQ(figures.deviation.compliancePercent, 100);
  }
  EXPECT_EQ(instant.summary.worstDeviationMs, 0);
  EXPECT_EQ(instant.summary.meanCompliancePercent, 100);

  for (const int overdrive : {0, 100}) {
    SCOPED_TRACE(overdrive);
    ModelSetting setting;
    setting.panel.overdrivePercent = overdrive;
    const PanelReport report = panelReport(setting, {144});
    std::vector<double> ms;
    double compliance = 0;
    const LevelTable& table = *modelEngine().tablesFor(setting.panel).transition;
    for (const TransitionFigures& figures : report.transitions) {
      const CumulativeDeviation alone =
          cumulativeDeviation(stepResponse(table, figures.from, figures.to, overdrive),
                              report.measurement.refreshRateHz);
      EXPECT_EQ(figures.deviation.first100MsLevelMs, alone.first100MsLevelMs);
      EXPECT_EQ(figures.deviation.compliancePercent, alone.compliancePercent);
      ms.push_back(figures.deviation.ms);
      compliance += figures.deviation.compliancePercent;
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double value : ms) sum += value;
    EXPECT_NEAR(report.summary.meanDeviationMs, sum / 30, 1e-9);
    EXPECT_NEAR(report.summary.bestDeviationMs, (ms[0] + ms[1] + ms[2]) / 3, 1e-9);
    EXPECT_NEAR(report.summary.worstDeviationMs, (ms[27] + ms[28] + ms[29]) / 3, 1e-9);
    EXPECT_NEAR(report.summary.meanCompliancePercent, compliance / 30, 1e-9);
    EXPECT_LT(report.summary.bestDeviationMs, report.summary.worstDeviationMs);
  }
}

}  // namespace
}  // namespace tftsim
