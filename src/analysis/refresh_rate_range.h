#pragma once

// The report across a range of refresh rates, as a variable refresh rate runs a panel: one
// report a rate (and an overdrive mode), each the report of the setting at that rate alone, and a
// row of its figures that show what the overdrive does as the refresh grows longer or shorter:
// the strength in force, the mean initial and perceived response, the worst overshoot, the mean
// cumulative deviation and refresh compliance, and how many transitions finish within a refresh.

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/model_setting.h"
#include "panel_report.h"

namespace tftsim {

struct RefreshRateRow {
  double refreshRateHz = 60;
  OverdriveMode mode = OverdriveMode::Fixed;
  int overdrivePercent = 0;  // in force at the rate
  std::optional<double> meanResponseMs;
  std::optional<double> meanPerceivedMs;
  double worstOvershootPercent = 0;
  double meanCadMs = 0;
  double meanCompliancePercent = 0;
  int withinOneRefresh = 0;  // of the 30 transitions
};

/// The row of one report.
RefreshRateRow refreshRateRow(const PanelReport& report);

/// The report of the setting at each rate in the order given and, within a rate, in each mode
/// given: panelReport of the setting in that mode with the measurement at that rate. `speedAt`,
/// when given, is the speed at a rate (a speed in pixels per second is another at each rate).
std::vector<PanelReport> refreshRateReports(const ModelSetting& setting,
                                            std::span<const double> ratesHz,
                                            std::span<const OverdriveMode> modes,
                                            const Measurement& measurement,
                                            const std::function<int(double)>& speedAt = {});

/// The rows of the reports, in their order.
std::vector<RefreshRateRow> refreshRateRows(std::span<const PanelReport> reports);

}  // namespace tftsim
