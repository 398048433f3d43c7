#pragma once

// A panel from one figure: the mean response time a box or a review gives ("GtG 5 ms"). Of the
// panels of real responses whose ratio ln(1 - BlackResponse) / ln(1 - GrayResponse) is that of
// the window's default panel (Gray-Gray 7, Black-Gray 8), the one whose mean response time over
// the report's 30 transitions is the figure at the measurement's refresh rate and threshold,
// within kMeanMatchToleranceMs, set at that rate (docs/model.md#a-panel-from-one-figure).

#include <string>

#include "core/model_setting.h"
#include "panel_report.h"

namespace tftsim {

inline constexpr double kMeanMatchToleranceMs = 0.05;

/// The fastest and the slowest mean response times, in ms, that such a panel has.
struct MeanRange {
  double fastestMs = 0;
  double slowestMs = 0;
};

/// The reachable means at the measurement's rate and threshold.
MeanRange meanRange(const Measurement& measurement);

/// The mean response time of a panel in ms at the measurement, over the transitions it reaches.
double meanResponseMs(const PanelSetting& panel, const Measurement& measurement);

/// The panel whose mean is `ms`, named for it ("GtG 5 ms at 144 Hz") and set at the
/// measurement's rate, without overdrive. Throws std::invalid_argument for a mean outside the
/// reachable range, saying the range.
PanelSetting matchMean(double ms, const Measurement& measurement);

}  // namespace tftsim
