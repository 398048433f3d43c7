// The panel response report: one setting, and the sweep of all 100, on one thread. Each report
// builds its table, as a recompute does, and measures the edges at all ten speeds.

#include <benchmark/benchmark.h>

#include <vector>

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

}  // namespace
}  // namespace tftsim
