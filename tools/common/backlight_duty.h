#pragma once

// The backlight's duty as the programs take it: the share of each refresh that the backlight is
// lit, from 1 to 100 percent, decimals allowed. The default, 100, is the model's own panel, which
// holds each frame for the whole refresh; a duty of 100 changes no result of any program.

#include <string>
#include <vector>

#include "core/integration_width.h"

namespace tftsim {

inline constexpr double kLowestDuty = 1;

/// The value of --duty PERCENT; throws UsageError.
double parseDuty(const std::string& text);

/// The values of --duty LIST, separated by commas, none twice; throws UsageError.
std::vector<double> parseDutyList(const std::string& text);

/// The duty as a person reads it: "50 %", "12.5 %".
std::string dutyText(double dutyPercent);

/// True for a strobed backlight, which the programs then name in their results.
inline bool isStrobed(double dutyPercent) { return dutyPercent < kFullDuty; }

}  // namespace tftsim
