// The panel response report: one setting, and the sweep of all 100, on one thread. Each report
// builds its table, as a recompute does, and measures the edges at all ten speeds.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

#include "analysis/panel_match.h"
#include "analysis/panel_report.h"
#include "analysis/step_response.h"
#include "core/engine.h"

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

// The matrix of docs/report.md's worked example, as tftsim-report --match reads it.
MeasuredPanel workedExample() {
  return parseMeasuredCsv(
      "from,to,response_ms,overshoot_percent\n0,51,16.9,0\n0,102,14.5,0\n0,153,14.5,0\n"
      "0,204,15.0,0\n0,255,15.1,0\n51,0,6.8,0\n51,102,4.9,7\n51,153,4.9,5\n51,204,5.7,0\n"
      "51,255,12.0,0\n102,0,6.8,0\n102,51,4.8,2\n102,153,5.1,4\n102,204,4.9,5\n"
      "102,255,12.0,0\n153,0,7.0,0\n153,51,2.7,25\n153,102,4.9,4\n153,204,4.9,4\n"
      "153,255,12.0,0\n204,0,7.0,0\n204,51,3.3,18\n204,102,4.9,7\n204,153,4.9,4\n"
      "204,255,12.5,0\n255,0,7.0,0\n255,51,3.8,11\n255,102,4.9,5\n255,153,4.9,5\n"
      "255,204,4.6,4\n",
      "review.csv");
}

// Every one of the 65,280 level pairs of the worked example's panel, rounded as a review prints.
MeasuredPanel everyLevelPair(const Measurement& measurement) {
  PanelSetting panel;
  panel.grayResponse = 0.72617024f;
  panel.blackResponse = 0.4265672f;
  panel.overdrivePercent = 44;
  const LevelTable table = transitionTableFor(panel);
  MeasuredPanel measured;
  for (int from = 0; from <= 255; ++from) {
    for (int to = 0; to <= 255; ++to) {
      if (from == to) continue;
      const StepResponse step = stepResponse(table, from, to, panel.overdrivePercent);
      const ResponseTime time = responseTime(step, measurement.threshold);
      MeasuredTransition transition{from, to, {}, {}};
      if (time.responseFrames) {
        const double ms = framesToMs(*time.responseFrames, measurement.refreshRateHz);
        transition.responseMs = std::round(ms * 10) / 10;
      }
      transition.overshootPercent = std::round(100.0 * overshootLevels(step) / step.span());
      measured.transitions.push_back(transition);
    }
  }
  return measured;
}

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// The match of every level pair against the worked example's 30 transitions, in turns on the
// engine's threads: `pairs_to_example` is the clock's ratio of the two matches, `pairs_cpu_s` the
// processor time of the large one on every core together, `pairs_s` its time on the clock; the
// goals are at most 10 and at most 120. A faster search must find the same panel with the same
// figures: the large match is checked against the panel the search has always found for it.
void BM_MatchEveryLevelPairAgainstExample(benchmark::State& bench) {
  const Measurement measurement{144, Threshold::percent(10)};
  const MeasuredPanel example = workedExample();
  const MeasuredPanel pairs = everyLevelPair(measurement);
  const auto clock = [](const MeasuredPanel& measured, const Measurement& at) {
    const auto begin = std::chrono::steady_clock::now();
    PanelMatch match = matchPanel(measured, at);
    benchmark::DoNotOptimize(match);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  };
  double ratio = 0, cpu = 0, wall = 0;
  for (auto _ : bench) {
    const double exampleBefore = clock(example, measurement);
    const double cpuBefore = processCpuSeconds();
    const auto begin = std::chrono::steady_clock::now();
    const PanelMatch match = matchPanel(pairs, measurement);
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    cpu = processCpuSeconds() - cpuBefore;
    if (match.panel.grayResponse != 0.726170242f || match.panel.blackResponse != 0.426567197f ||
        match.panel.overdrivePercent != 44 || match.costMs != 0x1.aa805743ad667p-5 ||
        match.responseRmsMs != 0x1.d380e673648e2p-6 ||
        match.overshootRmsPercent != 0x1.e1dfba18f3ce7p-3 || match.worst != 23997 ||
        match.evaluations != 64665) {
      bench.SkipWithError("the match of every level pair found another panel or other figures");
      break;
    }
    const double exampleAfter = clock(example, measurement);
    ratio = wall / ((exampleBefore + exampleAfter) / 2);
    bench.SetIterationTime(wall);
  }
  bench.counters["pairs_to_example"] = ratio;
  bench.counters["pairs_cpu_s"] = cpu;
  bench.counters["pairs_s"] = wall;
  bench.counters["cores"] = modelEngine().threads();
}
BENCHMARK(BM_MatchEveryLevelPairAgainstExample)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
}  // namespace tftsim
