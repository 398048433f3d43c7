#pragma once

// The report for a person on standard output: aligned tables with their units in the headers,
// within 100 columns.

#include <optional>
#include <span>
#include <string>

#include "crosstalk.h"
#include "panel_report.h"
#include "refresh_rate_range.h"

namespace tftsim {

/// printf in the C locale, whatever the user's: 47.4, never 47,4. At most 255 characters.
std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// A real response as the shortest decimal of its single: 0.955.
std::string responseText(float response);

/// The panel in words: "Gray-Gray 7, Black-Gray 8" for the sliders' panels, "Office 27 (gray
/// response 0.955, black response 0.7)" for a named one, each response as it is given.
std::string panelText(const PanelSetting& panel);

/// How a figure that is not reached shows: "n/r" in a table's cell, "not reached" in words.
inline constexpr const char* kNotReachedMark = "n/r";
inline constexpr const char* kNotReachedWords = "not reached";

/// "10-90 %" or "within 5 levels".
std::string thresholdText(const Threshold& threshold);

/// The curve the eye adds light by: "gamma 2.2" or "sRGB".
std::string gammaText(double gamma);

/// What a report's percentages are of: "10-90 % of light (gamma 2.2)" for a percentage with a
/// gamma (light_threshold.h), else thresholdText's and " of the step": "10-90 % of the step",
/// "within 5 levels of the step".
std::string thresholdOfText(const Threshold& threshold, double gamma);

/// The duty as a person reads it: "50 %", "12.5 %".
std::string dutyText(double dutyPercent);

/// "47.4 ms", or "not reached".
std::string msText(const std::optional<double>& ms);

/// "0 -> 51".
std::string transitionText(const Transition& transition);

/// ", duty 50 %" after a speed where the backlight is strobed (`words`: ", backlight duty 50 %");
/// nothing where it is lit for the whole refresh, as in the window.
std::string dutySuffix(double dutyPercent, const char* words = "duty");

/// ", overdrive 100 %" where the panel is overdriven; nothing at 0 %.
std::string overdriveSuffix(int overdrivePercent);

/// The tolerance around the target within which a step has settled: "10 % of the step" or
/// "5 levels".
std::string bandText(const Threshold& threshold);

/// The same with a gamma: "10 % of light (gamma 2.2)" for a percentage.
std::string bandText(const Threshold& threshold, double gamma);

/// The setting and the measurement in one line: "Gray-Gray 7, Black-Gray 8, speed 5 px/frame,
/// 60 Hz, 10-90 %", the panel as panelText gives it; with a gamma "10-90 % of light (gamma 2.2)",
/// or after a tolerance "within 5 levels, the eye adding light by gamma 2.2".
std::string settingsText(const ModelSetting& setting, const Measurement& measurement);

/// The response-time and edge-time matrices, the summary and the black <-> white edges by speed;
/// with overdrive also a line that names it, the perceived-response, overshoot and edge-overshoot
/// matrices and their summary lines, the response-time matrix then titled the initial response.
std::string reportText(const PanelReport& report);

/// The strobe crosstalk: a line of its timing, a table of the 30 transitions by height with their
/// means and the worst height, and with the best phase its means and worst height beside them.
std::string crosstalkText(const CrosstalkReport& crosstalk);

/// The report across refresh rates: a line of the setting, a table with a row a rate and mode
/// (refresh_rate_range.h) and a line that says what its columns are.
std::string refreshRateText(std::span<const PanelReport> reports);

/// The mean response time of every setting, Gray-Gray rows by Black-Gray columns. The reports are
/// those of Gray-Gray 3..12 (outer) and Black-Gray 2..11 (inner).
std::string sweepText(std::span<const PanelReport> reports);

}  // namespace tftsim
