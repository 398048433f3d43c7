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

namespace {

// A refusal that names the range, whatever is wrong with the text.
template <typename Parse>
auto withTheRange(const std::string& text, Parse parse) {
  try {
    return parse();
  } catch (const UsageError& error) {
    if (error.message.find(" needs a number") == std::string::npos) {
      throw;
    }
    throw UsageError{"--overdrive needs a whole number 0..400, not '" + text + "'"};
  }
}

}  // namespace

int parseOverdrive(const std::string& text) {
  return withTheRange(text, [&] { return parseInteger("--overdrive", text, kOverdriveRange); });
}

std::vector<int> parseOverdriveList(const std::string& text) {
  return withTheRange(text, [&] { return parseIntegerList("--overdrive", text, kOverdriveRange); });
}

}  // namespace tftsim
