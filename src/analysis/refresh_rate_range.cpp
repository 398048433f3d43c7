/*
 * Runs one panel report for each pair of refresh rate and overdrive mode, and reduces each report
 * to a row of its rate-sensitive figures. Each report is built from copies of the setting and the
 * measurement that carry that rate, so it matches a report made at that rate alone.
 * refreshRateRows maps the reports to rows in the same order.
 */
#include "refresh_rate_range.h"

#include <algorithm>

namespace tftsim {

RefreshRateRow refreshRateRow(const PanelReport& report) {
  const ReportSummary& summary = report.summary;
  RefreshRateRow row;
  row.refreshRateHz = report.measurement.refreshRateHz;
  row.mode = report.setting.panel.overdriveMode;
  // The strength in force is used and not panel.overdrivePercent, so a variable-mode row shows the
  // strength retuned at its rate.
  row.overdrivePercent = report.overdriveInForcePercent;
  row.meanResponseMs = summary.meanResponseMs;
  row.meanPerceivedMs = summary.meanPerceivedMs;
  row.worstOvershootPercent = summary.worstOvershootPercent;
  row.meanCadMs = summary.meanDeviationMs;
  row.meanCompliancePercent = summary.meanCompliancePercent;
  // The summary holds only a share, and the row needs a count of 0..30, so the transitions that
  // finish within one refresh are counted here.
  row.withinOneRefresh = static_cast<int>(
      std::count_if(report.transitions.begin(), report.transitions.end(),
                    [](const TransitionFigures& figures) { return figures.withinOneRefresh; }));
  return row;
}

std::vector<PanelReport> refreshRateReports(const ModelSetting& setting,
                                            std::span<const double> ratesHz,
                                            std::span<const OverdriveMode> modes,
                                            const Measurement& measurement,
                                            const std::function<int(double)>& speedAt) {
  std::vector<PanelReport> reports;
  // Rates form the outer loop and modes the inner one: rates {60, 120} with modes {Fixed,
  // Variable} give 60 Fixed, 60 Variable, 120 Fixed, 120 Variable.
  reports.reserve(ratesHz.size() * modes.size());
  for (const double hz : ratesHz) {
    for (const OverdriveMode mode : modes) {
      // Exactly the setting a report at this rate alone takes.
      ModelSetting atRate = setting;
      atRate.panel.overdriveMode = mode;
      // Both the motion's rate and the measurement's rate are set below, so the panel runs at the
      // same rate that turns its frames into milliseconds.
      atRate.motion.refreshRateHz = hz;
      // With no speedAt, every report keeps the setting's own speed.
      if (speedAt) atRate.motion.speed = speedAt(hz);
      Measurement at = measurement;
      at.refreshRateHz = hz;
      reports.push_back(panelReport(atRate, at));
    }
  }
  return reports;
}

std::vector<RefreshRateRow> refreshRateRows(std::span<const PanelReport> reports) {
  std::vector<RefreshRateRow> rows;
  rows.reserve(reports.size());
  for (const PanelReport& report : reports) rows.push_back(refreshRateRow(report));
  return rows;
}

}  // namespace tftsim
