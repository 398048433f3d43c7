#include "mean_match.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/engine.h"
#include "core/simulation_state.h"
#include "core/slider_conversion.h"
#include "core/transition_table.h"
#include "decimal_text.h"
#include "step_response.h"

namespace tftsim {
namespace {

// ln(1 - BlackResponse) / ln(1 - GrayResponse) of the window's default panel.
double defaultRatio() {
  const PanelSetting panel;
  const double gray = grayResponseOf(panel);
  const double black = blackResponseOf(panel);
  return std::log1p(-black) / std::log1p(-gray);
}

// The panel of a GrayResponse, its BlackResponse at the default panel's ratio.
PanelSetting panelOfGray(double gray, double hz) {
  PanelSetting panel;
  panel.grayResponse = static_cast<float>(gray);
  panel.blackResponse = static_cast<float>(1 - std::pow(1 - gray, defaultRatio()));
  panel.setAtHz = hz;
  return panel;
}

// The slowest GrayResponse whose BlackResponse a file may still give: at least 0.01.
double slowestGray() {
  const float lowest = static_cast<float>(kLowestResponse);
  double gray = 1 - std::pow(1 - kLowestResponse, 1 / defaultRatio());
  while (*panelOfGray(gray, 60).blackResponse < lowest) {
    gray = std::nextafter(gray, 1.0);
  }
  return std::max(gray, kLowestResponse);
}

// At most two decimals, without the zeros that end them: "5", "0.1", "39.25".
std::string msText(double ms) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", ms);
  std::string shown = text;
  while (shown.back() == '0') shown.pop_back();
  if (shown.back() == '.') shown.pop_back();
  return shown;
}

std::string rangeEndText(double ms) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", ms);
  return text;
}

}  // namespace

double meanResponseMs(const PanelSetting& panel, const Measurement& measurement) {
  // The search visits a few dozen entries of many panels: single entries, not whole tables,
  // where the dark level lets them be computed alone (bit for bit the same).
  SimulationStateRecord state;
  applyPanelSetting(panel, state);
  std::optional<TransitionEntries> entries;
  std::shared_ptr<const LevelTable> table;
  if (state.DarkLevel >= 1 && state.DarkLevel <= 254) {
    entries.emplace(state);
  } else {
    table = modelEngine().tablesFor(panel).transition;
  }
  const auto step = [&](int from, int to) {
    return entries ? stepResponse(*entries, from, to, panel.overdrivePercent)
                   : stepResponse(*table, from, to, panel.overdrivePercent);
  };
  double sum = 0;
  int reached = 0;
  for (int from : kReportLevels) {
    for (int to : kReportLevels) {
      if (from == to) {
        continue;
      }
      const ResponseTime time = responseTime(step(from, to), measurement.threshold);
      if (time.responseFrames) {
        sum += framesToMs(*time.responseFrames, measurement.refreshRateHz);
        ++reached;
      }
    }
  }
  // A transition that stalls is slower than any mean.
  return reached == kReportTransitions ? sum / reached : INFINITY;
}

// The slowest GrayResponse of the kind whose transitions all reach their thresholds.
double slowestReaching(const Measurement& measurement) {
  const double hz = measurement.refreshRateHz;
  double slow = slowestGray();
  if (std::isfinite(meanResponseMs(panelOfGray(slow, hz), measurement))) {
    return slow;
  }
  double fast = 1;
  for (int step = 0; step < 48; ++step) {
    const double gray = (slow + fast) / 2;
    (std::isfinite(meanResponseMs(panelOfGray(gray, hz), measurement)) ? fast : slow) = gray;
  }
  return fast;
}

MeanRange meanRange(const Measurement& measurement) {
  const double hz = measurement.refreshRateHz;
  return {meanResponseMs(panelOfGray(1, hz), measurement),
          meanResponseMs(panelOfGray(slowestReaching(measurement), hz), measurement)};
}

PanelSetting matchMean(double ms, const Measurement& measurement) {
  const double hz = measurement.refreshRateHz;
  const MeanRange range = meanRange(measurement);
  if (!(ms >= range.fastestMs - kMeanMatchToleranceMs &&
        ms <= range.slowestMs + kMeanMatchToleranceMs)) {
    throw std::invalid_argument("a mean response time of " + msText(ms) + " ms at " +
                                decimalText(hz) + " Hz is out of reach: a panel's mean is " +
                                rangeEndText(range.fastestMs) + ".." +
                                rangeEndText(range.slowestMs) + " ms there");
  }
  // The mean falls as GrayResponse grows: halve the stretch that holds it.
  double slow = slowestReaching(measurement);
  double fast = 1;
  PanelSetting best = panelOfGray(fast, hz);
  double bestError = std::abs(range.fastestMs - ms);
  if (std::abs(range.slowestMs - ms) < bestError) {
    best = panelOfGray(slow, hz);
    bestError = std::abs(range.slowestMs - ms);
  }
  for (int step = 0; step < 64 && bestError > kMeanMatchToleranceMs / 10; ++step) {
    const double gray = (slow + fast) / 2;
    const PanelSetting panel = panelOfGray(gray, hz);
    const double mean = meanResponseMs(panel, measurement);
    if (std::abs(mean - ms) < bestError) {
      best = panel;
      bestError = std::abs(mean - ms);
    }
    (mean > ms ? slow : fast) = gray;
  }
  if (bestError > kMeanMatchToleranceMs) {
    throw std::invalid_argument("no panel of this kind has a mean response time within " +
                                decimalText(kMeanMatchToleranceMs) + " ms of " + msText(ms) +
                                " ms at " + decimalText(hz) + " Hz");
  }
  best.name = "GtG " + msText(ms) + " ms at " + decimalText(hz) + " Hz";
  return best;
}

}  // namespace tftsim
