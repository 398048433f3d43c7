#pragma once

// The panel's figures as response-time reviews publish them, for one Gray-Gray and Black-Gray
// position: the 30 transitions between the levels 0, 51, 102, 153, 204 and 255 (row-major, from
// outer, to inner, the diagonal left out), each with its response and settled time
// (step_response.h) and its moving-edge width at the report's speed beside the instant panel's
// (edge_profile.h); a summary; and the black <-> white edge widths at every speed 1..10.
//
// The backlight's duty, the share of each refresh that it is lit (over 0, at most 100 %), narrows
// the stretch an eye integrates over and so changes every edge width, this panel's and the
// instant panel's; the response times do not depend on it. At 100 % the instant panel's edges are
// alike either way; with a strobe the root mean square makes a rise and a fall differ.
//
// The table is the one a recompute builds for the two positions, bit for bit. Frames become
// milliseconds at the refresh rate: ms = frames * 1000 / Hz. Figures that a stalled transition
// does not reach are empty optionals; the summary's means and worst leave them out, and are empty
// when no transition is reached.

#include <array>
#include <optional>
#include <vector>

#include "core/integration_width.h"
#include "core/transition_table.h"
#include "threshold.h"

namespace tftsim {

/// Frames at a refresh rate, in milliseconds.
inline double framesToMs(double frames, double refreshRateHz) {
  return frames * 1000 / refreshRateHz;
}

inline constexpr std::array<int, 6> kReportLevels{0, 51, 102, 153, 204, 255};
inline constexpr int kReportTransitions = 30;

struct ReportSettings {
  int grayGray = 7;   // slider position 3..12
  int blackGray = 8;  // slider position 2..11
  int speed = 5;      // 1..10 pixels per frame
  double refreshRateHz = 60;
  Threshold threshold = Threshold::percent(10);
  double dutyPercent = kFullDuty;  // the share of each refresh the backlight is lit
};

struct TransitionFigures {
  int from = 0;
  int to = 0;
  std::optional<double> responseFrames;
  std::optional<double> settledFrames;
  std::optional<double> edgeWidthPx;  // at the report's speed
  double instantEdgeWidthPx = 0;
};

struct EdgesAtSpeed {
  int speed = 1;
  std::optional<double> risingWidthPx;   // 0 -> 255
  std::optional<double> fallingWidthPx;  // 255 -> 0
  double instantRisingWidthPx = 0;       // the same on an instant panel
  double instantFallingWidthPx = 0;
};

struct ReportSummary {
  std::optional<double> meanResponseMs;
  std::optional<double> worstResponseMs;
  int notReached = 0;
  double withinOneRefresh = 0;  // share of the transitions, 0..1
  std::optional<double> meanEdgeTimeMs;
};

struct PanelReport {
  ReportSettings settings;
  std::vector<TransitionFigures> transitions;  // kReportTransitions
  ReportSummary summary;
  std::array<EdgesAtSpeed, 10> edgesBySpeed;

  /// The transition between two of the report's levels; throws std::out_of_range for others.
  const TransitionFigures& transition(int from, int to) const;
  double toMs(double frames) const { return framesToMs(frames, settings.refreshRateHz); }
  std::optional<double> toMs(const std::optional<double>& frames) const {
    return frames ? std::optional<double>(toMs(*frames)) : std::nullopt;
  }
  /// A transition's blurred-edge time at the report's speed, in ms.
  std::optional<double> edgeTimeMs(const TransitionFigures& figures) const;
};

/// The figures of the table, which must be
/// transitionTableForPositions(settings.grayGray, settings.blackGray) for
/// the report to describe those positions. Throws std::invalid_argument for settings out of range.
PanelReport panelReport(const LevelTable& table, const ReportSettings& settings);

/// The figures for the settings, with the table built for them.
PanelReport panelReport(const ReportSettings& settings);

}  // namespace tftsim
