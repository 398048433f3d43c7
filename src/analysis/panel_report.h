#pragma once

// The panel's figures as response-time reviews publish them, for one setting's panel: the 30
// transitions between the levels 0, 51, 102, 153, 204 and 255 (row-major, from outer, to inner, the
// diagonal left out), each with its initial response, settled time, perceived response and
// overshoot (step_response.h) and its moving-edge width and edge overshoot at the report's speed
// beside the instant panel's width (edge_profile.h); a summary; and the black <-> white edge widths
// at every speed 1..10. Every step runs through the overdrive of the setting's panel
// (setting.panel.overdrivePercent, docs/model.md#overdrive), in the variable mode retuned at the
// report's rate; the instant panel has none.
//
// The backlight's duty, the share of each refresh that it is lit (over 0, at most 100 %), narrows
// the stretch an eye integrates over and so changes every edge width, this panel's and the
// instant panel's; the response times do not depend on it. At 100 % the instant panel's edges are
// alike either way; with a strobe the root mean square makes a rise and a fall differ.
//
// The table is the one a recompute builds for the panel, bit for bit. Frames become
// milliseconds at the refresh rate: ms = frames * 1000 / Hz. Figures that a stalled transition
// does not reach are empty optionals; the summary's means and worst leave them out, and are empty
// when no transition is reached. The overshoot is in levels and as a percent of the step's span.
//
// With a gamma (setting.motion.gamma) the edges are the eye's integration in light, and a
// percentage threshold is of light (light_threshold.h), for the times and the edge widths alike;
// a tolerance stays in levels. The overshoot, the deviation and the compliance are in levels with
// or without one.

#include <array>
#include <optional>
#include <vector>

#include "core/model_setting.h"
#include "core/setting_grid.h"
#include "core/transition_table.h"
#include "cumulative_deviation.h"
#include "edge_profile.h"
#include "threshold.h"

namespace tftsim {

/// Frames at a refresh rate, in milliseconds.
inline double framesToMs(double frames, double refreshRateHz) {
  return frames * 1000 / refreshRateHz;
}

inline constexpr std::array<int, 6> kReportLevels{0, 51, 102, 153, 204, 255};
inline constexpr int kReportTransitions = 30;

/// How the report measures: the refresh rate that turns frames into milliseconds, and the two
/// fractions of each step between which times and widths are taken.
struct Measurement {
  double refreshRateHz = 60;
  Threshold threshold = Threshold::percent(10);
};

/// A step between two levels.
struct Transition {
  int from = 0;
  int to = 0;

  bool operator==(const Transition&) const = default;
};

struct TransitionFigures {
  int from = 0;
  int to = 0;
  std::optional<double> responseFrames;
  std::optional<double> settledFrames;
  bool withinOneRefresh = false;
  std::optional<double> edgeWidthPx;  // at the report's speed
  double instantEdgeWidthPx = 0;
  std::optional<double> perceivedFrames;
  int overshootLevels = 0;
  double overshootPercent = 0;
  int edgeOvershootLevels = 0;    // at the report's speed
  CumulativeDeviation deviation;  // at the report's refresh rate
};

struct EdgesAtSpeed {
  int speed = 1;
  std::optional<double> risingWidthPx;   // 0 -> 255
  std::optional<double> fallingWidthPx;  // 255 -> 0
  double instantRisingWidthPx = 0;       // the same on an instant panel
  double instantFallingWidthPx = 0;
};

/// The black <-> white edges at the report's speed, this panel's and an instant panel's, as the
/// edge widths were measured on them.
struct BlackWhiteEdges {
  EdgeProfile rising;
  EdgeProfile falling;
  EdgeProfile instantRising;
  EdgeProfile instantFalling;
};

/// A rise and a fall between two gray levels, where overdrive can overshoot: the corona that a
/// black <-> white edge, clamped, cannot show: of the levels 51..204 the pair whose weaker edge
/// overshoots the most, then the pair with the most together, the first in the report's order.
struct MidLevelEdges {
  EdgeProfile rising;   // the lower level -> the higher
  EdgeProfile falling;  // the higher -> the lower
};

struct ReportSummary {
  std::optional<double> meanResponseMs;
  std::optional<double> worstResponseMs;
  std::optional<Transition> worstTransition;  // the first of the slowest, in the report's order
  int notReached = 0;
  double withinOneRefresh = 0;  // share of the transitions, 0..1
  std::optional<double> meanEdgeTimeMs;
  std::optional<double> meanPerceivedMs;
  std::optional<double> worstPerceivedMs;
  std::optional<Transition> worstPerceivedTransition;  // the first of the slowest
  int perceivedNotReached = 0;
  double meanOvershootLevels = 0;
  int worstOvershootLevels = 0;
  double meanOvershootPercent = 0;
  double worstOvershootPercent = 0;
  double meanEdgeOvershootLevels = 0;
  int worstEdgeOvershootLevels = 0;
  int overshootingTransitions = 0;  // with an overshoot of at least one level
  // The transitions' deviation in ms: the mean, and the means of the 3 lowest and 3 highest of
  // the 30 (the best and worst 10 %); and the mean refresh compliance.
  double meanDeviationMs = 0;
  double bestDeviationMs = 0;
  double worstDeviationMs = 0;
  double meanCompliancePercent = 0;
};

struct PanelReport {
  ModelSetting setting;  // the panel, and the speed and duty of the edges
  Measurement measurement;
  std::vector<TransitionFigures> transitions;  // kReportTransitions
  ReportSummary summary;
  std::array<EdgesAtSpeed, kSpeedRange.max> edgesBySpeed;
  BlackWhiteEdges edges;
  std::optional<MidLevelEdges> midLevelEdges;  // at the report's speed, with overdrive only
  /// The strength the steps are driven at: the setting's, retuned at the report's rate in the
  /// variable mode (core/panel_rate.h, overdriveAtRate).
  int overdriveInForcePercent = 0;

  /// Whether the percentages are of light: a percentage with the setting's gamma
  /// (light_threshold.h). A tolerance, and any threshold without a gamma, is of levels.
  bool thresholdOfLight() const;
  /// The transition between two of the report's levels; throws std::out_of_range for others.
  const TransitionFigures& transition(int from, int to) const;
  double toMs(double frames) const { return framesToMs(frames, measurement.refreshRateHz); }
  std::optional<double> toMs(const std::optional<double>& frames) const {
    return frames ? std::optional<double>(toMs(*frames)) : std::nullopt;
  }
  /// The blurred-edge time in ms of an edge of this width moving at `speed` columns per frame.
  std::optional<double> edgeTimeMs(const std::optional<double>& widthPx, int speed) const;
  /// A transition's blurred-edge time at the report's speed, in ms.
  std::optional<double> edgeTimeMs(const TransitionFigures& figures) const {
    return edgeTimeMs(figures.edgeWidthPx, setting.motion.speed);
  }
  /// The black <-> white edges by speed at one speed.
  const EdgesAtSpeed& edgesAt(int speed) const { return edgesBySpeed.at(speed - kSpeedRange.min); }
};

/// The figures of the table, which must be transitionTableFor(setting.panel) for the report to
/// describe that panel. Throws std::invalid_argument for a setting or measurement out of range.
PanelReport panelReport(const LevelTable& table, const ModelSetting& setting,
                        const Measurement& measurement);

/// The figures for the setting, with the table built for its panel.
PanelReport panelReport(const ModelSetting& setting, const Measurement& measurement);

/// The report of each setting of a grid, in its order.
std::vector<PanelReport> gridReports(const SettingGrid& grid, const Measurement& measurement);

/// The report of every Gray-Gray and Black-Gray position (Gray-Gray outer, Black-Gray inner), at
/// the motion and overdrive given: 100 reports.
std::vector<PanelReport> everySettingReports(const MotionSetting& motion,
                                             const Measurement& measurement,
                                             int overdrivePercent = 0);

}  // namespace tftsim
