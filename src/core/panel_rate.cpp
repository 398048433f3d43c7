/*
 * Converts a panel's responses and overdrive from the rate it was set at to the rate of a run, and
 * turns speeds into pixels per second and back. runPanel takes the rate from runRateHz and hands
 * it to panelAtRate, which converts both responses with responseAtRate and the overdrive with
 * overdriveAtRate. shortDecimal gives every figure in the speed texts and messages, so a speed
 * reads the same in a label as in an error.
 */
#include "panel_rate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "rounding.h"

namespace tftsim {
namespace {

// The rate a run uses when neither the motion setting nor the panel gives one.
constexpr double kPerRefreshRateHz = 60;

// As few decimals as a figure needs, at most two: "6.67", "864", "959.04".
std::string shortDecimal(double value) {
  char text[64];
  // Rounding to hundredths first lets to_chars give its shortest form, so 6.6666 prints as "6.67"
  // and 864.0 as "864".
  const auto rounded = std::round(value * 100) / 100;
  const auto result = std::to_chars(text, text + sizeof text, rounded);
  return std::string(text, result.ptr);
}

}  // namespace

float responseAtRate(float response, double panelHz, double hz) {
  // At the panel's own rate the stored single comes back bit for bit, without passing through pow.
  if (panelHz == hz) {
    return response;
  }
  // 1 - R is exact in double for any single of 0..1.
  const double converted = 1.0 - std::pow(1.0 - static_cast<double>(response), panelHz / hz);
  // For R = 0.5 at 60 Hz run at 120 Hz: 1 - 0.5^0.5 ≈ 0.2929.
  const float single = static_cast<float>(converted);
  // A response is never none: the smallest single over 0 where one would round to it.
  return single > 0 ? single : std::nextafter(0.0f, 1.0f);
}

int overdriveAtRate(const PanelSetting& panel, double hz) {
  if (panel.overdriveMode == OverdriveMode::Fixed || !panel.setAtHz || *panel.setAtHz == hz ||
      panel.overdrivePercent == 0) {
    return panel.overdrivePercent;
  }
  const float own = grayResponseOf(panel);
  const float atRate = responseAtRate(own, *panel.setAtHz, hz);
  // A GrayResponse of 1 would make the divisor 1 / own - 1 zero.
  if (own == 1.0f) {
    return panel.overdrivePercent;
  }
  // OD 35, G_0 0.5 at 60 Hz, run at 120 Hz: G_H ≈ 0.29289, 35 * 2.41421 / 1 ≈ 84.497, rounded to
  // 84.
  const double retuned = panel.overdrivePercent * (1.0 / atRate - 1.0) / (1.0 / own - 1.0);
  return static_cast<int>(std::min<double>(roundHalfEven(retuned), kOverdriveRange.max));
}

PanelSetting panelAtRate(const PanelSetting& panel, double hz) {
  if (!panel.setAtHz || *panel.setAtHz == hz) {
    return panel;
  }
  PanelSetting converted = panel;
  // setAtHz becomes hz below, so a second call at the same rate returns this panel unchanged.
  converted.grayResponse = responseAtRate(grayResponseOf(panel), *panel.setAtHz, hz);
  converted.blackResponse = responseAtRate(blackResponseOf(panel), *panel.setAtHz, hz);
  converted.overdrivePercent = overdriveAtRate(panel, hz);
  converted.setAtHz = hz;
  return converted;
}

double runRateHz(const ModelSetting& setting) {
  // Precedence: the motion's rate, then the rate the panel was set at, then 60 Hz.
  return setting.motion.refreshRateHz.value_or(setting.panel.setAtHz.value_or(kPerRefreshRateHz));
}

PanelSetting runPanel(const ModelSetting& setting) {
  return panelAtRate(setting.panel, runRateHz(setting));
}

std::string pixelsPerSecondText(int speed, double hz, std::string_view space) {
  return shortDecimal(speed * hz) + std::string(space) + "px/s";
}

int speedOfPixelsPerSecond(double pixelsPerSecond, double hz) {
  const double perFrame = pixelsPerSecond / hz;
  const double nearest = std::round(perFrame);
  // 959.04 px/s at 59.94 Hz is 16 pixels per frame, though the quotient's last bit may differ.
  if (nearest >= kModelSpeedRange.min && std::abs(perFrame - nearest) <= 1e-9 * nearest) {
    return static_cast<int>(nearest);
  }
  const std::string head = shortDecimal(pixelsPerSecond) + " pixels per second is " +
                           shortDecimal(perFrame) + " pixels per frame at " + shortDecimal(hz) +
                           " Hz; the model moves whole pixels: ";
  // 960 px/s at 144 Hz is 6.67 per frame, so below is 6 and the message offers 6 and 7.
  const int below = static_cast<int>(std::floor(perFrame));
  const auto speed = [&](int whole) {
    return "--speed " + std::to_string(whole) + " (" + pixelsPerSecondText(whole, hz) + ")";
  };
  // Outside the speed range only the nearest end of the range is offered.
  if (below < kModelSpeedRange.min) {
    throw std::invalid_argument(head + speed(kModelSpeedRange.min) + " at the least");
  }
  if (below >= kModelSpeedRange.max) {
    throw std::invalid_argument(head + speed(kModelSpeedRange.max) + " at the most");
  }
  throw std::invalid_argument(head + speed(below) + " or " + speed(below + 1));
}

}  // namespace tftsim
