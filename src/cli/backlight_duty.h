#pragma once

// The backlight's duty as the programs take it: the share of each refresh that the backlight is
// lit, from 1 to 100 percent, decimals allowed (core/model_setting.h). The default, 100, is the
// model's own panel, which holds each frame for the whole refresh; a duty of 100 changes no
// result of any program.

#include <string>
#include <vector>

namespace tftsim {

/// The value of --duty PERCENT; throws UsageError.
double parseDuty(const std::string& text);

/// The values of --duty LIST, separated by commas, none twice; throws UsageError.
std::vector<double> parseDutyList(const std::string& text);

/// The value of --overdrive PERCENT, a whole number 0..400: a strength the user may not know the
/// range of, so every refusal names it. Throws UsageError.
int parseOverdrive(const std::string& text);

/// The values of --overdrive LIST, as parseIntegerList takes them, each as parseOverdrive does.
std::vector<int> parseOverdriveList(const std::string& text);

}  // namespace tftsim
