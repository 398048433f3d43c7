/*
 * Converts between levels and light for a gamma or the sRGB curve, in both directions.
 */
#include "light_curve.h"

#include <cmath>

namespace tftsim {
namespace {

constexpr double kSrgbKnee = 0.04045;  // IEC 61966-2-1: linear up to here

}  // namespace

double lightOfLevel(double gamma, int level) {
  const double v = level / 255.0;
  // The exact compare with the sentinel picks sRGB's piecewise curve.
  if (gamma == kSrgbGamma) {
    return v <= kSrgbKnee ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  }
  return std::pow(v, gamma);
}

int levelOfLight(double gamma, double light) {
  double v = 0;
  if (gamma == kSrgbGamma) {
    // The knee in light is the level-side knee divided by 12.92.
    v = light <= kSrgbKnee / 12.92 ? light * 12.92 : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
  } else {
    v = std::pow(light, 1 / gamma);
  }
  // Under the default rounding mode, nearbyint sends ties to the even level.
  return static_cast<int>(std::nearbyint(v * 255));
}

}  // namespace tftsim
