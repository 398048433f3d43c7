#include "cumulative_deviation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tftsim {

namespace {
constexpr double kWindowMs = 100;
}  // namespace

CumulativeDeviation cumulativeDeviation(const StepResponse& step, double refreshRateHz) {
  if (!(refreshRateHz > 0) || !std::isfinite(refreshRateHz)) {
    throw std::invalid_argument("the refresh rate must be over 0 Hz");
  }
  const double refreshMs = 1000 / refreshRateHz;
  const double span = step.span();
  const auto deviation = [&](int frame) {
    return static_cast<double>(std::abs(static_cast<int>(step.levelAfter(frame)) - step.to));
  };
  CumulativeDeviation result;
  result.refreshLevelMs = deviation(1) * refreshMs;
  // Refresh n lies in [(n - 1) T, n T); the last one that starts within the window counts in part.
  for (int frame = 1; (frame - 1) * refreshMs < kWindowMs; ++frame) {
    const double share = std::min(1.0, (kWindowMs - (frame - 1) * refreshMs) / refreshMs);
    result.first100MsLevelMs += deviation(frame) * refreshMs * share;
  }
  result.ms = result.first100MsLevelMs / span;
  result.compliancePercent = 100 * std::max(0.0, 1 - deviation(1) / span);
  return result;
}

}  // namespace tftsim
