// The panel response report: one setting, and the sweep of all 100, on one thread. Each report
// builds its table, as a recompute does, and measures the edges at all ten speeds.

#include <benchmark/benchmark.h>

#include "analysis/panel_report.h"

namespace tftsim {
namespace {

void BM_ReportOneSetting(benchmark::State& bench) {
  const ReportSettings settings;
  for (auto _ : bench) {
    PanelReport report = panelReport(settings);
    benchmark::DoNotOptimize(report);
  }
}
BENCHMARK(BM_ReportOneSetting)->Unit(benchmark::kMicrosecond);

// The same with a strobed backlight: every edge over a fractional width (speed 5 at 37.5 %: 1.875
// columns).
void BM_ReportOneSettingStrobed(benchmark::State& bench) {
  ReportSettings settings;
  settings.dutyPercent = 37.5;
  for (auto _ : bench) {
    PanelReport report = panelReport(settings);
    benchmark::DoNotOptimize(report);
  }
}
BENCHMARK(BM_ReportOneSettingStrobed)->Unit(benchmark::kMicrosecond);

void BM_ReportAllSettings(benchmark::State& bench) {
  for (auto _ : bench) {
    for (int grayGray = 3; grayGray <= 12; ++grayGray) {
      for (int blackGray = 2; blackGray <= 11; ++blackGray) {
        ReportSettings settings;
        settings.grayGray = grayGray;
        settings.blackGray = blackGray;
        PanelReport report = panelReport(settings);
        benchmark::DoNotOptimize(report);
      }
    }
  }
}
BENCHMARK(BM_ReportAllSettings)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tftsim
