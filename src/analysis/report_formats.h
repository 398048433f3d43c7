#pragma once

// The report's figures for machines: JSON and CSV, complete and stable in their names.
//
// Numbers are written in full precision, as the shortest text that reads back as the same double;
// figures always carry a fraction or an exponent (0.0, 12.5), settings as the user gave them
// (60, 59.94), levels and counts as integers. A figure that is not reached is null in JSON and an
// empty field in CSV.
//
// A strobed backlight (a duty below 100 %) adds its "duty_percent" after "speed", in JSON and as a
// CSV column, and splits the instant panel's black <-> white edge by speed, alike either way only
// when the backlight is lit for the whole refresh, into "instant_rising_width_px" and
// "instant_falling_width_px" in place of "instant_width_px". Held for the whole refresh, the
// figures and their names are those of a report that knows no duty, byte for byte.
//
// The overdrive's figures come after the others, so that readers by name or by column keep
// working: per transition "perceived_response_frames", "perceived_response_ms",
// "overshoot_levels", "overshoot_percent" and "edge_overshoot_levels" after
// "instant_edge_width_px"; the summary's perceived-response and overshoot means and worsts and
// "overshooting_transitions" at the end of the summary; "overdrive_percent" at the end of a
// report's object and as the last CSV column. They are present at 0 % as well.
//
// A panel of a person's own (a panel file, core/panel_file.h) has no slider positions where it
// gives a real response: "gray_gray" or "black_gray" is then null in JSON and empty in CSV. Such
// a panel, and any panel with a name, adds "panel_name", "gray_response" and "black_response"
// (the singles the model takes, as their shortest decimals) at the end of its JSON object and as
// the last three CSV columns; a report of the sliders' panels is as before, byte for byte.
//
// Each transition's cumulative deviation and refresh compliance (cumulative_deviation.h) come
// after all of these: "cad_refresh", "cad_100ms" (level ms), "cad_ms" and
// "refresh_compliance_percent" per transition and as the last CSV columns, and the summary's
// "mean_cad_ms", "best_10_percent_cad_ms", "worst_10_percent_cad_ms" and
// "mean_refresh_compliance_percent".
//
// After all of these come "gamma", the curve the eye adds light by (null in JSON and empty in CSV
// without one, else the gamma or "srgb"), and "threshold_of", "light" where a percentage is taken
// of light (light_threshold.h) and "levels" otherwise: at the end of a report's object, before
// its crosstalk, and as the last two CSV columns, after the crosstalk's.
//
// The variable overdrive mode adds "overdrive_mode" and "overdrive_in_force_percent" (the strength
// retuned at the report's rate) at the end of a report's object, after its crosstalk; reports in that mode, or at more
// than one refresh rate, add them as the last two CSV columns, after the gamma's.
//
// OSRTT's layout gives a row a transition, from and to levels first, with the initial response,
// the perceived one and the complete one (the settled time) in ms under the report's tolerance
// ("10%", "RGB5"), the overshoot in levels, its own rating and input lag empty, and after the rows
// one line of JSON with the refresh rate, the panel's name and the tolerance.

#include <optional>
#include <span>
#include <string>

#include "crosstalk.h"
#include "panel_report.h"

namespace tftsim {

/// One report as a JSON object; with the strobe crosstalk, its "crosstalk" object last.
std::string reportJson(const PanelReport& report, const CrosstalkReport* crosstalk = nullptr);

/// One report as a JSON object, or several (the sweep of every setting) as an array of them; ends
/// with a newline. The crosstalk, when given, is that of the one report.
std::string reportsJson(std::span<const PanelReport> reports, bool asArray,
                        const CrosstalkReport* crosstalk = nullptr);

/// A header row and one row per transition of every report. The crosstalk, when given, is that of
/// the one report: "strobe_phase_percent", "scan_out_percent" and a column a height,
/// "crosstalk_0_percent" to "crosstalk_100_percent", last; with the best phase
/// "best_phase_percent" and "best_crosstalk_0_percent" to "best_crosstalk_100_percent" after them.
std::string reportsCsv(std::span<const PanelReport> reports,
                       const CrosstalkReport* crosstalk = nullptr);

/// The report across refresh rates as JSON: an object whose "by_refresh_rate" is an array of an
/// object a rate and mode: "refresh_rate_hz", "overdrive_mode", "overdrive_percent" (the strength
/// in force), "mean_response_ms", "mean_perceived_response_ms", "worst_overshoot_percent",
/// "mean_cad_ms", "mean_refresh_compliance_percent" and "within_one_refresh" (a count of the 30).
std::string refreshRateJson(std::span<const PanelReport> reports);

/// One report in the layout of OSRTT's results file.
std::string reportOsrttCsv(const PanelReport& report);

}  // namespace tftsim
