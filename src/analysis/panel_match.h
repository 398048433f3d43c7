#pragma once

// The panel of the model that best follows a measured one, a review's matrix for example
// (docs/report.md#matching-a-published-measurement): the GrayResponse and BlackResponse (real
// numbers 0.01..1) and the overdrive (0..400 %) whose modelled transitions come closest to the
// measured ones.
//
// The cost of a panel is the root mean square of (modelled - measured) initial response in ms
// over the measured transitions, plus kMsPerOvershootPercent ms per percent of the root mean square
// of (modelled - measured) overshoot over the transitions that give one. A transition that one
// side never completes counts as taking twice the other side's time; one that neither completes
// counts as a difference of 0. The modelled figures are those of the report (panel_report.h) for
// the panel, bit for bit, at the measurement's refresh rate and threshold.
//
// The search is deterministic: a grid over the whole range of the three values (48 GrayResponses
// and 16 BlackResponses in equal steps, with the sliders' own values among them, and the overdrive
// in steps of 10 %), then from each of the twelve best local minima of the grid a refinement that
// scans each value in turn across a bracket around the best point so far and narrows the brackets
// fourfold a round, down to a ten-millionth; the best point any of them reaches is the match.
// Transitions that never meet an entry of BlackResponse are measured once for a whole row of the
// grid's BlackResponses.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "core/model_setting.h"
#include "measured_panel.h"
#include "panel_report.h"

namespace tftsim {

inline constexpr double kMsPerOvershootPercent = 0.1;
/// Above this cost the model is said not to follow the measurement well.
inline constexpr double kPoorMatchMs = 1;

struct MatchedTransition {
  MeasuredTransition measured;
  std::optional<double> modelledResponseMs;  // none: not reached
  double modelledOvershootPercent = 0;
  /// Modelled - measured, with the rule for a transition that one side never completes.
  double responseDifferenceMs = 0;
  std::optional<double> overshootDifferencePercent;  // where the measurement gives an overshoot
};

/// A group of transitions that the model's structure treats alike, and how far it misses them.
struct MatchGroup {
  const char* name;  // "rises between grays", "falls between grays", "from black", "to black"
  int transitions = 0;
  double responseRmsMs = 0;
  double meanDifferenceMs = 0;
};

struct PanelMatch {
  PanelSetting panel;
  Measurement measurement;
  double costMs = 0;
  double responseRmsMs = 0;
  std::optional<double> overshootRmsPercent;   // when the measurement gives overshoot
  std::vector<MatchedTransition> transitions;  // in the measurement's order
  std::size_t worst = 0;           // the transition whose response differs most, the first of them
  std::vector<MatchGroup> groups;  // the groups with transitions, in the order above
  std::int64_t evaluations = 0;    // panels the search tried

  bool followsWell() const { return costMs <= kPoorMatchMs; }
};

/// The measurement's refresh rate and threshold: the file's where it states them, else the given
/// ones. Throws MeasurementError when a tolerance leaves no room in a transition's span.
Measurement measurementOf(const MeasuredPanel& measured, const Measurement& given);

/// The figures of one panel against the measurement, through the panel's whole table.
PanelMatch panelMatchOf(const MeasuredPanel& measured, const Measurement& measurement,
                        const PanelSetting& panel);

/// The cost alone, as the search evaluates it: each step walked once, up to where its figures are
/// known, through single entries of the table, or through the whole table for many transitions.
double matchCost(const MeasuredPanel& measured, const Measurement& measurement, float grayResponse,
                 float blackResponse, int overdrivePercent);

/// Told of the parts of a match done so far, of how many, on the calling thread.
using MatchProgress = std::function<void(int done, int total)>;

/// The panel of least cost, found as the header says, with its figures, on the engine's threads
/// (engine.h; the same panel on any number). The panel's name is left empty for the caller.
/// poll, when given, is called on the calling thread before each panel it tries there (thousands
/// of times); an exception it throws stops the search and leaves matchPanel, as a caller's Ctrl-C
/// does.
PanelMatch matchPanel(const MeasuredPanel& measured, const Measurement& measurement,
                      const MatchProgress& progress = {}, const std::function<void()>& poll = {});

}  // namespace tftsim
