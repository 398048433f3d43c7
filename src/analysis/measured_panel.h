#pragma once

// A panel's response as a review publishes it: the response times of some gray-to-gray
// transitions, measured under a threshold at a refresh rate, and often the overshoot of each.
//
// As a CSV file: a header row names the columns, in any order. `from`, `to` (levels 0..255,
// different) and `response_ms` (at least 0; empty where the measurement never completes) are
// needed; `overshoot_percent` (at least 0, empty where not given) is used when present. The
// columns `refresh_rate_hz` (1..1000), `threshold_kind` ("percent" or "levels") and
// `threshold_value` of tftsim-report's --csv say how it was measured, the same in every row;
// other columns are left alone, so that a report's CSV is a measurement as it stands. At least
// three transitions, none twice. Numbers are decimals, with an exponent or without (12.5,
// 1.25e1); a cell in double quotes is taken as it stands, commas, line breaks and doubled quotes
// inside it included, as the report's CSV quotes a panel's name. A row has no more cells than the
// header, and at least as many as its last named column.
//
// OSRTT's results file is told by its first column, "Starting RGB": the columns `Starting RGB`,
// `End RGB` and `Initial Response Time - TOL (ms)` are needed, `Overshoot (RGB)` (levels past the
// target, made a percent of the step), `Overshoot (RGB %)` or `Overshoot (%)` used when present,
// the others left alone. TOL (`3%`, `10%`, `RGB5`, `RGB10`) gives the threshold, the same in every
// column that names one. A line of JSON after the rows may give the run's `RefreshRate` and
// `MonitorName`; both give way to what the user states.
//
// Every file may start with a UTF-8 byte-order mark and end its lines in LF, CRLF or CR.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "panel_report.h"

namespace tftsim {

/// A measurement that cannot be read; the message names the file, the line and the column.
class MeasurementError : public Error {
 public:
  using Error::Error;
};

inline constexpr int kFewestMeasuredTransitions = 3;

struct MeasuredTransition {
  int from = 0;
  int to = 0;
  std::optional<double> responseMs;        // none: the measured panel never completes it
  std::optional<double> overshootPercent;  // none: not given

  bool operator==(const MeasuredTransition&) const = default;
};

struct MeasuredPanel {
  std::vector<MeasuredTransition> transitions;  // in the file's order
  /// The refresh rate and threshold the file states, where it has the columns.
  std::optional<double> refreshRateHz;
  std::optional<Threshold> threshold;
  /// The panel's name the file gives (OSRTT's MonitorName).
  std::optional<std::string> name;
  /// Whether the refresh rate and threshold stated give way to ones the user gives, as OSRTT's
  /// run settings do; a report's own columns are the figures' and must agree.
  bool statedAsDefaults = false;

  /// Whether any transition gives its overshoot.
  bool withOvershoot() const;
};

/// The measurement in a CSV text; `fileName` names it in messages. Throws MeasurementError.
MeasuredPanel parseMeasuredCsv(std::string_view text, const std::string& fileName);

/// Reads and parses a CSV file ("-": standard input). Throws MeasurementError.
MeasuredPanel loadMeasuredCsv(const std::string& path);

}  // namespace tftsim
