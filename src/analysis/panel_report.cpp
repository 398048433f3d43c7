/*
 * Builds the modelled report of one panel from its table of transitions. panelReport checks the
 * setting and measurement and finds the overdrive in force at the measurement's refresh rate. It
 * then steps every ordered pair of distinct report levels through stepResponse, keeping times,
 * edge widths, overshoots and deviation. Next it profiles the black-white edges at every speed of
 * kSpeedRange, and adds the mid-level edges when an overdrive is given. The summary comes last,
 * from the finished transitions. The other entry points fetch the table from the engine at the
 * measurement's rate, or run the report over a grid of settings.
 */
#include "panel_report.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/engine.h"
#include "core/panel_rate.h"
#include "core/setting_grid.h"
#include "core/setting_table.h"
#include "edge_profile.h"
#include "light_threshold.h"
#include "step_response.h"

namespace tftsim {
namespace {

void checkMeasurement(const Measurement& measurement) {
  // Written as a negation so that a NaN rate is rejected along with zero and negative rates.
  if (!(measurement.refreshRateHz > 0)) {
    throw std::invalid_argument("the refresh rate must be over 0 Hz");
  }
}

// The perceived edge of a step, integrated with the setting's curve of light, if any.
EdgeProfile edgeOf(const StepResponse& step, int speed, const ModelSetting& setting) {
  // The eye's integration width depends on the speed and on the motion's duty percent; gamma is
  // passed so the profile can be read as light.
  return edgeProfile(step, speed, IntegrationWidth::of(speed, setting.motion.dutyPercent),
                     setting.motion.gamma);
}

// A step's times: of light for a percentage with a curve, else of levels.
ResponseTime timeOf(const StepResponse& step, const PanelReport& report) {
  const double gamma = report.setting.motion.gamma;
  const Threshold& threshold = report.measurement.threshold;
  // A percentage threshold with a light curve is measured on light; any other threshold is
  // measured on levels, so the same step can give different times under different gammas.
  return thresholdOfLight(gamma, threshold) ? lightResponseTime(step, gamma, threshold)
                                            : responseTime(step, threshold);
}

std::optional<double> widthOf(const EdgeProfile& profile, const PanelReport& report) {
  const double gamma = report.setting.motion.gamma;
  const Threshold& threshold = report.measurement.threshold;
  return thresholdOfLight(gamma, threshold) ? lightEdgeWidth(profile, gamma, threshold)
                                            : edgeWidth(profile, threshold);
}

// Empty input gives no mean rather than 0, so a summary of transitions that are all unreached
// shows no figure.
std::optional<double> mean(const std::vector<double>& values) {
  if (values.empty()) {
    return std::nullopt;
  }
  double sum = 0;
  for (double value : values) {
    sum += value;
  }
  return sum / static_cast<double>(values.size());
}

ReportSummary summarise(const PanelReport& report) {
  ReportSummary summary;
  std::vector<double> responses;
  std::vector<double> edgeTimes;
  std::vector<double> perceived;
  int within = 0;
  double overshootLevels = 0;
  double overshootPercent = 0;
  double edgeOvershootLevels = 0;
  for (const TransitionFigures& figures : report.transitions) {
    if (const std::optional<double> ms = report.toMs(figures.responseFrames)) {
      responses.push_back(*ms);
      // The strict comparison keeps the first of equally slow transitions, in the report's order,
      // as the worst.
      if (!summary.worstResponseMs || *ms > *summary.worstResponseMs) {
        summary.worstResponseMs = ms;
        summary.worstTransition = Transition{figures.from, figures.to};
      }
    } else {
      ++summary.notReached;
    }
    // edgeTimeMs yields nothing when the edge width is unknown, so such transitions add no edge
    // time.
    if (const std::optional<double> edgeTime = report.edgeTimeMs(figures)) {
      edgeTimes.push_back(*edgeTime);
    }
    within += figures.withinOneRefresh ? 1 : 0;
    if (const std::optional<double> ms = report.toMs(figures.perceivedFrames)) {
      perceived.push_back(*ms);
      if (!summary.worstPerceivedMs || *ms > *summary.worstPerceivedMs) {
        summary.worstPerceivedMs = ms;
        summary.worstPerceivedTransition = Transition{figures.from, figures.to};
      }
    } else {
      ++summary.perceivedNotReached;
    }
    overshootLevels += figures.overshootLevels;
    overshootPercent += figures.overshootPercent;
    edgeOvershootLevels += figures.edgeOvershootLevels;
    summary.worstOvershootLevels = std::max(summary.worstOvershootLevels, figures.overshootLevels);
    summary.worstOvershootPercent =
        std::max(summary.worstOvershootPercent, figures.overshootPercent);
    summary.worstEdgeOvershootLevels =
        std::max(summary.worstEdgeOvershootLevels, figures.edgeOvershootLevels);
    summary.overshootingTransitions += figures.overshootLevels > 0 ? 1 : 0;
  }
  summary.meanPerceivedMs = mean(perceived);
  // The overshoot means and the share within one refresh divide by the fixed kReportTransitions,
  // not by a count of those with a figure. A transition with no overshoot therefore counts as 0 in
  // the mean.
  summary.meanOvershootLevels = overshootLevels / kReportTransitions;
  summary.meanOvershootPercent = overshootPercent / kReportTransitions;
  summary.meanEdgeOvershootLevels = edgeOvershootLevels / kReportTransitions;
  summary.meanResponseMs = mean(responses);
  summary.withinOneRefresh = static_cast<double>(within) / kReportTransitions;
  summary.meanEdgeTimeMs = mean(edgeTimes);
  std::vector<double> deviations;
  double compliance = 0;
  for (const TransitionFigures& figures : report.transitions) {
    deviations.push_back(figures.deviation.ms);
    compliance += figures.deviation.compliancePercent;
  }
  // Sorted ascending so that the best tenth is taken from the front and the worst tenth from the
  // back.
  std::sort(deviations.begin(), deviations.end());
  constexpr std::ptrdiff_t kTenth = kReportTransitions / 10;
  // The dereferences rely on the report holding at least ten transitions, so that kTenth is over 0
  // and neither tenth is empty. For example, 60 transitions give kTenth = 6, averaging deviations
  // 0..5 and 54..59.
  summary.meanDeviationMs = *mean(deviations);
  summary.bestDeviationMs = *mean({deviations.begin(), deviations.begin() + kTenth});
  summary.worstDeviationMs = *mean({deviations.end() - kTenth, deviations.end()});
  summary.meanCompliancePercent = compliance / kReportTransitions;
  return summary;
}

// The mid-level pair whose weaker edge overshoots the most, so that both show a corona; of those,
// the pair with the most together, the first in the report's order. Both ends clamp at black and
// white, so that the pair that shows the corona best depends on the strength.
MidLevelEdges midLevelEdges(const PanelReport& report, const LevelTable& table) {
  // These defaults are the first pair the loop tries, so they hold only if no pair beats the {-1,
  // -1} start.
  int low = kReportLevels[1];
  int high = kReportLevels[2];
  std::pair<int, int> best{-1, -1};  // the weaker edge's overshoot, both together
  // Both loops stop one short of the end and start at index 1, leaving out the first and last
  // report levels.
  for (std::size_t i = 1; i + 1 < kReportLevels.size(); ++i) {
    for (std::size_t j = i + 1; j + 1 < kReportLevels.size(); ++j) {
      const int a = kReportLevels[i];
      const int b = kReportLevels[j];
      const int rise = report.transition(a, b).edgeOvershootLevels;
      const int fall = report.transition(b, a).edgeOvershootLevels;
      const std::pair<int, int> shown{std::min(rise, fall), rise + fall};
      // Pairs compare lexicographically, so the weaker edge decides first and the sum only breaks
      // ties. Rise 3, fall 1 gives {1, 4}, which loses to rise 2, fall 2 at {2, 4}. Strict > keeps
      // the earlier pair on a full tie.
      if (shown > best) {
        best = shown;
        low = a;
        high = b;
      }
    }
  }
  const int overdrive = report.overdriveInForcePercent;
  const int speed = report.setting.motion.speed;
  return {edgeOf(stepResponse(table, low, high, overdrive), speed, report.setting),
          edgeOf(stepResponse(table, high, low, overdrive), speed, report.setting)};
}

}  // namespace

bool PanelReport::thresholdOfLight() const {
  return tftsim::thresholdOfLight(setting.motion.gamma, measurement.threshold);
}

const TransitionFigures& PanelReport::transition(int from, int to) const {
  // A linear search over the report's transitions; a pair that is missing, including from == to,
  // throws.
  for (const TransitionFigures& figures : transitions) {
    if (figures.from == from && figures.to == to) {
      return figures;
    }
  }
  throw std::out_of_range("no such transition in the report");
}

std::optional<double> PanelReport::edgeTimeMs(const std::optional<double>& widthPx,
                                              int speed) const {
  if (!widthPx) {
    return std::nullopt;
  }
  // The width is turned into frames at the given speed before conversion to ms.
  return toMs(edgeTimeFrames(*widthPx, speed));
}

PanelReport panelReport(const LevelTable& table, const ModelSetting& setting,
                        const Measurement& measurement) {
  // The edges move at any speed the model takes; those by speed stay at the window's.
  checkSetting(setting, kModelSpeedRange.max);
  // Runs before anything else is built, so a bad rate throws before any table is read.
  checkMeasurement(measurement);
  PanelReport report;
  report.setting = setting;
  report.measurement = measurement;
  const int reportSpeed = setting.motion.speed;
  // Variable overdrive drives at the strength retuned for the report's rate.
  const int overdrive = overdriveAtRate(setting.panel, measurement.refreshRateHz);
  // The report keeps the retuned strength as well as the setting's own, since the two can differ
  // for variable overdrive.
  report.overdriveInForcePercent = overdrive;
  report.transitions.reserve(kReportTransitions);
  for (int from : kReportLevels) {
    for (int to : kReportLevels) {
      // A level to itself is no transition, so the report holds only ordered pairs of different
      // levels.
      if (from == to) {
        continue;
      }
      const StepResponse step = stepResponse(table, from, to, overdrive);
      const ResponseTime time = timeOf(step, report);
      TransitionFigures figures;
      figures.from = from;
      figures.to = to;
      figures.responseFrames = time.responseFrames;
      figures.settledFrames = time.settledFrames;
      figures.withinOneRefresh = time.withinOneRefresh();
      const EdgeProfile profile = edgeOf(step, reportSpeed, setting);
      figures.edgeWidthPx = widthOf(profile, report);
      figures.instantEdgeWidthPx =
          *widthOf(edgeOf(instantStepResponse(from, to), reportSpeed, setting), report);
      figures.perceivedFrames = time.perceivedFrames;
      figures.overshootLevels = overshootLevels(step);
      figures.overshootPercent = 100.0 * figures.overshootLevels / step.span();
      figures.edgeOvershootLevels = edgeOvershootLevels(profile);
      figures.deviation = cumulativeDeviation(step, measurement.refreshRateHz);
      report.transitions.push_back(figures);
    }
  }
  // The full black-to-white swing in both directions, shared by every speed below.
  const StepResponse rising = stepResponse(table, 0, 255, overdrive);
  const StepResponse falling = stepResponse(table, 255, 0, overdrive);
  const StepResponse instantRising = instantStepResponse(0, 255);
  const StepResponse instantFalling = instantStepResponse(255, 0);
  for (int speed = kSpeedRange.min; speed <= kSpeedRange.max; ++speed) {
    const BlackWhiteEdges edges{edgeOf(rising, speed, setting), edgeOf(falling, speed, setting),
                                edgeOf(instantRising, speed, setting),
                                edgeOf(instantFalling, speed, setting)};
    // Speeds map to slots from kSpeedRange.min upward, so the first speed fills slot 0.
    EdgesAtSpeed& widths = report.edgesBySpeed[speed - kSpeedRange.min];
    widths.speed = speed;
    widths.risingWidthPx = widthOf(edges.rising, report);
    widths.fallingWidthPx = widthOf(edges.falling, report);
    // An instant edge always settles within its window.
    widths.instantRisingWidthPx = *widthOf(edges.instantRising, report);
    widths.instantFallingWidthPx = *widthOf(edges.instantFalling, report);
    // At the report's own speed the edges are reused rather than profiled twice.
    if (speed == reportSpeed) {
      report.edges = edges;
    }
  }
  // A report speed outside kSpeedRange is never met by the loop, so its edges are profiled here.
  if (!kSpeedRange.contains(reportSpeed)) {
    report.edges = {edgeOf(rising, reportSpeed, setting), edgeOf(falling, reportSpeed, setting),
                    edgeOf(instantRising, reportSpeed, setting),
                    edgeOf(instantFalling, reportSpeed, setting)};
  }
  // midLevelEdges reads report.transitions, so it must run after the loop above has filled them.
  if (setting.panel.overdrivePercent > 0) {  // the layout of the strength given
    report.midLevelEdges = midLevelEdges(report, table);
  }
  // summarise reads the transitions and the measurement, so it must be the last step.
  report.summary = summarise(report);
  return report;
}

PanelReport panelReport(const ModelSetting& setting, const Measurement& measurement) {
  checkSetting(setting, kModelSpeedRange.max);
  // A panel set in time runs at the report's rate, which its milliseconds are at.
  ModelSetting run = setting;
  // Only the copy used to build the table takes the report's rate; the report keeps the setting as
  // given.
  run.motion.refreshRateHz = measurement.refreshRateHz;
  // The engine supplies the tables for the panel as run; only its table of transitions is used
  // here.
  return panelReport(*modelEngine().tablesFor(runPanel(run)).transition, setting, measurement);
}

std::vector<PanelReport> gridReports(const SettingGrid& grid, const Measurement& measurement) {
  std::vector<PanelReport> reports;
  reports.reserve(grid.size());
  for (std::size_t i = 0; i < grid.size(); ++i) {
    // One full report per grid setting, in the grid's order, each at the same measurement.
    reports.push_back(panelReport(grid.at(i), measurement));
  }
  return reports;
}

std::vector<PanelReport> everySettingReports(const MotionSetting& motion,
                                             const Measurement& measurement, int overdrivePercent) {
  ModelSetting base{PanelSetting{}, motion};
  // The overdrive is fixed for every setting, while the default panel's other fields stay as they
  // are.
  base.panel.overdrivePercent = overdrivePercent;
  std::vector<SettingAxis> axes;
  for (const SettingRow& row : settingTable()) {
    if (row.replacedByPanel) {  // the slider positions: every one
      SettingAxis axis{&row, {}, {}};
      // Values step by 1 from lowest to highest inclusive, one for each slider position.
      for (double value = row.lowest; value <= row.highest; ++value) axis.values.push_back(value);
      axes.push_back(std::move(axis));
    }
  }
  // The grid combines the axes' values over the base setting, and every combination gets a report.
  return gridReports(SettingGrid(base, std::move(axes)), measurement);
}

}  // namespace tftsim
