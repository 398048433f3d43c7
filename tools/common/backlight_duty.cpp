/*
 * Reads the --duty option, as one value or a comma-separated list, with each value bounded by
 * kLowestDuty and kFullDuty.
 */
#include "backlight_duty.h"

#include "core/model_setting.h"
#include "option_values.h"

namespace tftsim {

double parseDuty(const std::string& text) {
  return parseDecimal("--duty", text, kLowestDuty, kFullDuty);
}

std::vector<double> parseDutyList(const std::string& text) {
  return parseDecimalList("--duty", text, kLowestDuty, kFullDuty);
}

}  // namespace tftsim
