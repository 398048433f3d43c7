// The panel response report: one setting, and the sweep of all 100, on one thread. Each report
// builds its table, as a recompute does, and measures the edges at all ten speeds.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/panel_match.h"
#include "analysis/panel_report.h"

namespace tftsim {
namespace {

void BM_ReportOneSetting(benchmark::State& bench) {
  const ModelSetting setting;
  for (auto _ : bench) {
    PanelReport report = panelReport(setting, {});
    benchmark::DoNotOptimize(report);
  }
}
BENCHMARK(BM_ReportOneSetting)->Unit(benchmark::kMicrosecond);

// The same with a strobed backlight: every edge over a fractional width (speed 5 at 37.5 %: 1.875
// columns).
void BM_ReportOneSettingStrobed(benchmark::State& bench) {
  ModelSetting setting;
  setting.motion.dutyPercent = 37.5;
  for (auto _ : bench) {
    PanelReport report = panelReport(setting, {});
    benchmark::DoNotOptimize(report);
  }
}
BENCHMARK(BM_ReportOneSettingStrobed)->Unit(benchmark::kMicrosecond);

void BM_ReportAllSettings(benchmark::State& bench) {
  for (auto _ : bench) {
    std::vector<PanelReport> reports = everySettingReports(MotionSetting{}, {});
    benchmark::DoNotOptimize(reports);
  }
}
BENCHMARK(BM_ReportAllSettings)->Unit(benchmark::kMillisecond);

// The match of a review's 6 x 6 matrix with overshoot, made from a panel of real responses and
// overdrive and rounded as a review prints it. The goal: at most the time of 10,000 runs of
// BM_ReportOneSetting.
void BM_MatchPanel(benchmark::State& bench) {
  PanelSetting hidden;
  hidden.grayResponse = 0.83f;
  hidden.blackResponse = 0.55f;
  hidden.overdrivePercent = 35;
  const Measurement measurement{144, Threshold::percent(10)};
  const PanelReport report = panelReport({hidden, {}}, measurement);
  MeasuredPanel measured;
  for (const TransitionFigures& figures : report.transitions) {
    const std::optional<double> ms = report.toMs(figures.responseFrames);
    measured.transitions.push_back(
        {figures.from, figures.to,
         ms ? std::optional<double>(std::round(*ms * 10) / 10) : std::nullopt,
         std::round(figures.overshootPercent)});
  }
  std::int64_t evaluations = 0;
  for (auto _ : bench) {
    PanelMatch match = matchPanel(measured, measurement);
    evaluations = match.evaluations;
    benchmark::DoNotOptimize(match);
  }
  bench.counters["panels_tried"] = static_cast<double>(evaluations);
}
BENCHMARK(BM_MatchPanel)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tftsim
