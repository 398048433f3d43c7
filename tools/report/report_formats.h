#pragma once

// The report's figures for machines: JSON and CSV, complete and stable in their names.
//
// Numbers are written in full precision, as the shortest text that reads back as the same double;
// figures always carry a fraction or an exponent (0.0, 12.5), settings as the user gave them
// (60, 59.94), levels and counts as integers. A figure that is not reached is null in JSON and an
// empty field in CSV.

#include <optional>
#include <span>
#include <string>

#include "analysis/panel_report.h"

namespace tftsim::report {

/// The shortest decimal text that reads back as the same double.
std::string shortestText(double value);

/// One report as a JSON object.
std::string reportJson(const PanelReport& report);

/// One report as a JSON object, or several (the sweep of every setting) as an array of them; ends
/// with a newline.
std::string reportsJson(std::span<const PanelReport> reports, bool asArray);

/// A header row and one row per transition of every report.
std::string reportsCsv(std::span<const PanelReport> reports);

}  // namespace tftsim::report
