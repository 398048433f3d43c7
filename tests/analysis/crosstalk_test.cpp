// The strobe crosstalk against its definition, for slow, fast and overdriven panels.

#include "analysis/crosstalk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "analysis/report_formats.h"
#include "analysis/report_text.h"
#include "core/engine.h"
#include "core/panel_file.h"
#include "core/panel_rate.h"

namespace tftsim {
namespace {

// The definition, step by step: the first flash at or after the row's start, eight flashes, each
// the mean of 64 midpoints of |l(u) - b|, l along refresh n's curve from c(n - 1) towards d(n).
double literalCrosstalk(const StepResponse& step, double phase, double scanOut, double duty,
                        double height) {
  double first = phase / 100 - height / 100 * scanOut / 100;
  int j = 0;
  while (first + j < 0) ++j;
  double ghost = 0;
  for (int flash = 0; flash < 8; ++flash) {
    double sum = 0;
    for (int k = 0; k < 64; ++k) {
      const double u = first + j + flash + (k + 0.5) / 64 * (duty / 100);
      const int n = static_cast<int>(std::floor(u)) + 1;
      double level;
      if (n > 64) {
        level = step.levels[64];
      } else {
        const double from = step.levels[n - 1], drive = step.drives[n], to = step.levels[n];
        const double share = u - (n - 1);
        level = from == drive ? from
                : to == drive
                    ? drive
                    : drive + (from - drive) * std::pow((to - drive) / (from - drive), share);
      }
      sum += std::fabs(level - step.to);
    }
    ghost += sum / 64;
  }
  return 100 * ghost / std::abs(step.to - step.from);
}

struct CrosstalkCase {
  const char* name;
  PanelSetting panel;
  double duty;
  double phase;
  double scanOut;
};

class CrosstalkAgainstDefinition : public testing::TestWithParam<CrosstalkCase> {};

TEST_P(CrosstalkAgainstDefinition, EveryTransitionAndHeight) {
  const CrosstalkCase& c = GetParam();
  ModelSetting setting;
  setting.panel = c.panel;
  setting.motion.dutyPercent = c.duty;
  setting.motion.strobePhasePercent = c.phase;
  setting.motion.scanOutPercent = c.scanOut;
  const CrosstalkReport report = crosstalkReport(setting, false);
  const LevelTable& table = *modelEngine().tablesFor(c.panel).transition;
  EXPECT_FALSE(report.best);
  EXPECT_EQ(report.given.phasePercent, c.phase);
  double worst = -1;
  int worstHeight = -1;
  for (std::size_t h = 0; h < kCrosstalkHeights.size(); ++h) {
    double sum = 0;
    for (std::size_t i = 0; i < report.transitions.size(); ++i) {
      const Transition t = report.transitions[i];
      const StepResponse step = stepResponse(table, t.from, t.to, c.panel.overdrivePercent);
      const double expected =
          literalCrosstalk(step, c.phase, c.scanOut, c.duty, kCrosstalkHeights[h]);
      EXPECT_NEAR(report.given.byHeight[h][i], expected, 1e-9)
          << transitionText(t) << " at " << kCrosstalkHeights[h] << " %";
      sum += expected;
    }
    EXPECT_NEAR(report.given.mean[h], sum / 30, 1e-9);
    if (sum / 30 > worst + 1e-12) {
      worst = sum / 30;
      worstHeight = kCrosstalkHeights[h];
    }
  }
  EXPECT_EQ(report.given.worstHeightPercent, worstHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Panels, CrosstalkAgainstDefinition,
    testing::Values(CrosstalkCase{"SlowEarly", {12, 11}, 20, 0, 90},
                    CrosstalkCase{"SlowLate", {12, 11}, 20, 85, 90},
                    CrosstalkCase{"DefaultPanelFullScan", {7, 8}, 10, 40, 100},
                    CrosstalkCase{"FastAtOnce", {4, 3}, 25, 60, 0},
                    CrosstalkCase{"FastFlashIntoTheNext", {4, 3}, 50, 90, 50},
                    CrosstalkCase{"Overdriven", {7, 8, 100}, 20, 30, 90},
                    CrosstalkCase{"OverdrivenFullDuty", {9, 9, 60}, 100, 0, 100}),
    [](const testing::TestParamInfo<CrosstalkCase>& info) { return std::string(info.param.name); });

// An instant panel has finished every transition before any flash can show it.
TEST(Crosstalk, InstantPanelShowsNone) {
  for (const double phase : {0.0, 33.0, 99.0}) {
    for (const double scanOut : {0.0, 90.0}) {
      ModelSetting setting;
      setting.panel = PanelSetting(3, 2);
      setting.motion.dutyPercent = 20;
      setting.motion.strobePhasePercent = phase;
      setting.motion.scanOutPercent = scanOut;
      const CrosstalkReport report = crosstalkReport(setting, false);
      for (const auto& row : report.given.byHeight) {
        for (const double value : row) EXPECT_EQ(value, 0) << phase << ", " << scanOut;
      }
    }
  }
}

// Without a scan-out every height sees the same moment; with one, a lower row sees the flash
// earlier in its transition by its offset.
TEST(Crosstalk, HeightsDifferByTheirRowsOffsets) {
  const LevelTable& table = *modelEngine().tablesFor(PanelSetting(10, 9)).transition;
  const StepResponse step = stepResponse(table, 51, 204);
  EXPECT_EQ(crosstalkPercent(step, {30, 0, 20}, 0), crosstalkPercent(step, {30, 0, 20}, 100));
  EXPECT_NEAR(crosstalkPercent(step, {50, 80, 20}, 50), crosstalkPercent(step, {10, 80, 20}, 0),
              1e-9);
  // The flash before the row's start is the previous refresh's: the first one after it counts.
  EXPECT_NEAR(crosstalkPercent(step, {10, 80, 20}, 100), crosstalkPercent(step, {30, 0, 20}, 0),
              1e-9);
}

// A panel file holds at its own rate: at 60 Hz a panel measured at 144 Hz covers more of a step
// in each (longer) refresh, and its crosstalk is that of the converted responses, as the run's.
TEST(Crosstalk, APanelFileAtAnotherRateIsThePanelAtThatRate) {
  ModelSetting setting;
  setting.panel =
      parsePanelFile(R"({"gray_response": 0.6, "black_response": 0.5, "refresh_rate_hz": 144})",
                     "office.json")
          .panel;
  setting.motion.dutyPercent = 20;
  setting.motion.strobePhasePercent = 40;
  setting.motion.scanOutPercent = 90;
  setting.motion.refreshRateHz = 60;
  const CrosstalkReport atRate = crosstalkReport(setting, false);
  const PanelSetting converted = panelAtRate(setting.panel, 60);
  const CrosstalkReport expected =
      crosstalkReport(*modelEngine().tablesFor(converted).transition, setting, false);
  const CrosstalkReport unconverted =
      crosstalkReport(*modelEngine().tablesFor(setting.panel).transition, setting, false);
  EXPECT_EQ(atRate.given.byHeight, expected.given.byHeight);
  EXPECT_LT(atRate.given.meanAt(50), unconverted.given.meanAt(50));
  // At the panel's own rate nothing is converted.
  setting.motion.refreshRateHz = 144;
  EXPECT_EQ(crosstalkReport(setting, false).given.byHeight,
            crosstalkReport(*modelEngine().tablesFor(setting.panel).transition, setting, false)
                .given.byHeight);
}

// The report takes any speed of the model (960 px/s at 60 Hz is 16), and the crosstalk, of
// transitions in place, is the same at every one.
TEST(Crosstalk, IsTakenAtAnySpeedOfTheModel) {
  ModelSetting setting;
  setting.motion.dutyPercent = 20;
  setting.motion.scanOutPercent = 90;
  const CrosstalkReport atFive = crosstalkReport(setting, true);
  for (const int speed : {16, 1000}) {
    setting.motion.speed = speed;
    const CrosstalkReport report = crosstalkReport(setting, true);
    EXPECT_EQ(report.given.byHeight, atFive.given.byHeight) << speed;
    EXPECT_EQ(report.best->phasePercent, atFive.best->phasePercent) << speed;
  }
  setting.motion.speed = 1001;
  EXPECT_THROW(crosstalkReport(setting, false), std::invalid_argument);
}

TEST(Crosstalk, WithoutAPhaseTheFlashEndsWithTheTopRowsRefresh) {
  ModelSetting setting;
  setting.motion.dutyPercent = 20;
  setting.motion.scanOutPercent = 90;
  EXPECT_EQ(crosstalkReport(setting, false).given.phasePercent, 80);
}

TEST(Crosstalk, BestPhaseIsTheFirstWholePhaseOfTheLeastMeanAtHalfHeight) {
  ModelSetting setting;
  setting.panel = PanelSetting(9, 8, 40);
  setting.motion.dutyPercent = 20;
  setting.motion.scanOutPercent = 90;
  setting.motion.strobePhasePercent = 10;
  const CrosstalkReport report = crosstalkReport(setting, true);
  ASSERT_TRUE(report.best);
  double least = 0;
  int best = -1;
  for (int phase = 0; phase < 100; ++phase) {
    setting.motion.strobePhasePercent = phase;
    const double mean = crosstalkReport(setting, false).given.meanAt(kBestPhaseHeight);
    if (best < 0 || mean < least) {
      least = mean;
      best = phase;
    }
  }
  EXPECT_EQ(report.best->phasePercent, best);
  EXPECT_EQ(report.best->meanAt(kBestPhaseHeight), least);
  EXPECT_LT(least, report.given.meanAt(kBestPhaseHeight));
  setting.motion.strobePhasePercent = best;
  EXPECT_EQ(report.best->mean, crosstalkReport(setting, false).given.mean);
}

// The text names the phases and the worst heights; JSON and CSV carry every figure, after the
// report's own, and a report without crosstalk has none of them.
TEST(Crosstalk, TextJsonAndCsv) {
  ModelSetting setting;
  setting.motion.dutyPercent = 20;
  setting.motion.scanOutPercent = 90;
  const CrosstalkReport crosstalk = crosstalkReport(setting, true);
  const std::string text = crosstalkText(crosstalk);
  EXPECT_NE(text.find("flash at 80 % for 20 %, scan-out 90 %"), std::string::npos) << text;
  EXPECT_NE(text.find("Best phase for 50 % height: phase " +
                      std::to_string(static_cast<int>(crosstalk.best->phasePercent))),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("0 -> 51"), std::string::npos);

  const PanelReport report = panelReport(setting, Measurement{});
  const std::string json = reportJson(report, &crosstalk);
  EXPECT_EQ(json.substr(0, reportJson(report).size() - 2),
            reportJson(report).substr(0, reportJson(report).size() - 2));
  EXPECT_NE(json.find("\"crosstalk\":{\"scan_out_percent\":90,\"duty_percent\":20,\"flashes\":8,"),
            std::string::npos);
  EXPECT_NE(json.find("\"best_phase\":{\"strobe_phase_percent\":"), std::string::npos);
  EXPECT_EQ(reportJson(report).find("crosstalk"), std::string::npos);

  const std::vector<PanelReport> reports{report};
  const std::string csv = reportsCsv(reports, &crosstalk);
  const std::string header = csv.substr(0, csv.find('\n'));
  EXPECT_NE(header.find(",strobe_phase_percent,scan_out_percent,crosstalk_0_percent,"),
            std::string::npos);
  EXPECT_NE(header.find(",best_crosstalk_100_percent"), std::string::npos);
  // The crosstalk's columns follow the plain report's, before the two that every report ends with.
  const std::string plain = reportsCsv(reports);
  const std::string ending = ",gamma,threshold_of";
  const std::string plainHeader = plain.substr(0, plain.find('\n'));
  ASSERT_TRUE(plainHeader.ends_with(ending));
  EXPECT_TRUE(header.ends_with(ending));
  EXPECT_EQ(header.substr(0, plainHeader.size() - ending.size()),
            plainHeader.substr(0, plainHeader.size() - ending.size()));
  const std::string firstRow =
      csv.substr(csv.find('\n') + 1, csv.find('\n', csv.find('\n') + 1) - csv.find('\n') - 1);
  EXPECT_EQ(std::count(firstRow.begin(), firstRow.end(), ','),
            std::count(header.begin(), header.end(), ','));
}

}  // namespace
}  // namespace tftsim
