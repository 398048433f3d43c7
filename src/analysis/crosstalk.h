#pragma once

// Strobe crosstalk (docs/model.md#strobe-crosstalk): the faint sharp ghost a strobed backlight
// shows of what a row's transition has not finished when the flash comes. The rows are refreshed
// top to bottom over the scan-out's share of a refresh and the flash comes at one moment, so each
// height of the screen sees its transitions at another point of their curves.
//
// For a transition a -> b at height h (0 % top, 100 % bottom) the row begins its transition at
// its refresh's start, h / 100 * scan-out / 100 of a refresh after the top row; the flashes after
// that begin at u_j = phase / 100 - that offset + j refreshes, for the first j with u_j >= 0 and
// the seven after it, and last duty / 100 of a refresh. The level follows the step response
// (step_response.h) from refresh to refresh along each refresh's curve (core/refresh_curve.h). The
// crosstalk is 100 * (sum over the 8 flashes of the mean of |l(u) - b| over the flash) / |b - a|:
// the ghost the flashes show, in percent of the step. The mean over a flash is that of
// kCrosstalkSamples midpoints of equal parts of it.

#include <array>
#include <optional>
#include <vector>

#include "core/strobed_integration.h"
#include "core/transition_table.h"
#include "panel_report.h"
#include "step_response.h"

namespace tftsim {

inline constexpr std::array<int, 11> kCrosstalkHeights{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
inline constexpr int kCrosstalkFlashes = 8;
inline constexpr int kCrosstalkSamples = 64;
/// The height whose mean crosstalk the best phase makes least.
inline constexpr int kBestPhaseHeight = 50;

/// The level of a step response `refreshes` (>= 0) after its first refresh began: refresh n
/// (1..64) covers n - 1 .. n, along its curve from c(n - 1) towards d(n) ending at c(n); c(64)
/// from refresh 64's end on.
double stepLevelAt(const StepResponse& step, double refreshes);

/// The crosstalk of one step at a height 0..100 %, in percent of the step.
double crosstalkPercent(const StepResponse& step, const StrobeTiming& timing, double heightPercent);

/// The crosstalk of the report's 30 transitions at one phase.
struct CrosstalkAtPhase {
  double phasePercent = 0;
  /// By height (kCrosstalkHeights), then by transition in the report's order.
  std::array<std::array<double, kReportTransitions>, kCrosstalkHeights.size()> byHeight{};
  /// The mean over the 30 transitions at each height.
  std::array<double, kCrosstalkHeights.size()> mean{};
  /// The height whose mean is largest, the first of them from the top.
  int worstHeightPercent = 0;

  double meanAt(int heightPercent) const {
    return mean.at(static_cast<std::size_t>(heightPercent / 10));
  }
};

struct CrosstalkReport {
  double scanOutPercent = 0;
  double dutyPercent = 100;
  std::array<Transition, kReportTransitions> transitions{};
  CrosstalkAtPhase given;
  /// With the best phase asked for: the whole phase 0..99 whose mean at kBestPhaseHeight is least,
  /// the first of them.
  std::optional<CrosstalkAtPhase> best;
};

/// The phase the crosstalk is taken at when none is given: the flash ends as the top row's
/// refresh ends, the moment the model's own strobe lights.
inline double defaultCrosstalkPhase(double dutyPercent) { return 100 - dutyPercent; }

/// The crosstalk of a panel (its table and overdrive) at a setting's duty, scan-out and phase
/// (defaultCrosstalkPhase without one); with `bestPhase` also at the best phase.
CrosstalkReport crosstalkReport(const LevelTable& table, const ModelSetting& setting,
                                bool bestPhase);

/// The same with the table built for the setting's panel.
CrosstalkReport crosstalkReport(const ModelSetting& setting, bool bestPhase);

}  // namespace tftsim
