/*
 * Turns --duty and --overdrive text into numbers through the shared parsers of option_values.h,
 * giving each the option's name and bounds so that every refusal names both.
 */
#include "backlight_duty.h"

#include "command_line.h"
#include "core/model_setting.h"
#include "option_values.h"

namespace tftsim {

double parseDuty(const std::string& text) {
  return parseDecimal("--duty", text, kLowestDuty, kFullDuty);
}

std::vector<double> parseDutyList(const std::string& text) {
  return parseDecimalList("--duty", text, kLowestDuty, kFullDuty);
}

int parseOverdrive(const std::string& text) {
  return parseInteger("--overdrive", text, kOverdriveRange);
}

std::vector<int> parseOverdriveList(const std::string& text) {
  return parseIntegerList("--overdrive", text, kOverdriveRange);
}

}  // namespace tftsim
