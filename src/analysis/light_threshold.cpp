#include "light_threshold.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/light_curve.h"

namespace tftsim {
namespace {

void checkLight(double gamma, const Threshold& threshold) {
  if (!thresholdOfLight(gamma, threshold) || !isGammaValue(gamma)) {
    throw std::invalid_argument("a threshold of light needs a percentage and a gamma or srgb");
  }
}

// l(c) for a step a -> b: the share of the step's light that level c has covered.
class LightProgress {
 public:
  LightProgress(double gamma, int from, int to)
      : gamma_(gamma), from_(lightOfLevel(gamma, from)), span_(lightOfLevel(gamma, to) - from_) {}
  double operator()(int level) const { return (lightOfLevel(gamma_, level) - from_) / span_; }

 private:
  double gamma_;
  double from_;
  double span_;
};

// Where within frame n the path of light towards the frame's drive lies `distance` from it.
double lightCrossingInFrame(const StepResponse& step, const LightProgress& light, int n,
                            double distance) {
  if (step.levels[n] == step.drives[n]) {
    return n - 1.0;
  }
  const double drive = light(step.drives[n]);
  const double e0 = std::abs(drive - light(step.levels[n - 1]));
  const double e1 = std::abs(drive - light(step.levels[n]));
  // The clamp keeps a crossing on a frame's end in its own frame despite the logarithms' rounding.
  const double share = std::log(distance / e0) / std::log(e1 / e0);
  return (n - 1) + std::clamp(share, 0.0, 1.0);
}

}  // namespace

double levelOfLightUnrounded(double gamma, double light) {
  if (gamma == kSrgbGamma) {
    // IEC 61966-2-1's inverse: linear below the knee's light, 0.04045 / 12.92.
    return 255 *
           (light <= 0.04045 / 12.92 ? light * 12.92 : 1.055 * std::pow(light, 1 / 2.4) - 0.055);
  }
  return 255 * std::pow(light, 1 / gamma);
}

std::optional<double> lightCrossingTime(const StepResponse& step, double gamma, double fraction) {
  const LightProgress light(gamma, step.from, step.to);
  for (int n = 1; n <= StepResponse::kFrames; ++n) {
    if (light(step.levels[n]) >= fraction) {
      return lightCrossingInFrame(step, light, n, light(step.drives[n]) - fraction);
    }
  }
  return std::nullopt;
}

std::optional<double> lightSettledTime(const StepResponse& step, double gamma,
                                       const Threshold& threshold) {
  checkLight(gamma, threshold);
  const LightProgress light(gamma, step.from, step.to);
  const double f = threshold.value() / 100;
  const auto below = [&](int n) { return light(step.levels[n]) < 1 - f; };
  const auto above = [&](int n) { return light(step.levels[n]) > 1 + f; };
  int last = StepResponse::kFrames;
  while (!below(last) && !above(last)) {
    --last;  // ends at frame 0 at the latest, whose light 0 lies below the band
  }
  if (last == StepResponse::kFrames) {
    return std::nullopt;
  }
  const int n = last + 1;
  const double drive = light(step.drives[n]);
  // Rising into the band from below, or falling back into it towards a drive within it.
  const double distance = below(last) ? drive - (1 - f) : (1 + f) - drive;
  return lightCrossingInFrame(step, light, n, distance);
}

ResponseTime lightResponseTime(const StepResponse& step, double gamma, const Threshold& threshold) {
  checkLight(gamma, threshold);
  const double f = threshold.value() / 100;
  ResponseTime result;
  const std::optional<double> high = lightCrossingTime(step, gamma, 1 - f);
  // Light moves continuously from l = 0, so the low fraction comes first.
  if (high) {
    const double low = *lightCrossingTime(step, gamma, f);
    result.responseFrames = *high - low;
    result.settledFrames = lightSettledTime(step, gamma, threshold);
    if (result.settledFrames) {
      result.perceivedFrames = *result.settledFrames - low;
    }
  }
  return result;
}

std::optional<double> lightEdgeCrossing(const EdgeProfile& profile, double gamma, double fraction) {
  const LightProgress light(gamma, profile.from(), profile.to());
  // Column 0 shows the old level, which no fraction above 0 reaches.
  for (int x = -1; x >= profile.firstColumn(); --x) {
    const double progress = light(profile.perceivedAt(x));
    if (progress < fraction) {
      continue;
    }
    const double next = light(profile.perceivedAt(x + 1));
    const double share = (progress - fraction) / (progress - next);
    return x + std::clamp(share, 0.0, 1.0);
  }
  return std::nullopt;
}

std::optional<double> lightEdgeWidth(const EdgeProfile& profile, double gamma,
                                     const Threshold& threshold) {
  checkLight(gamma, threshold);
  const double f = threshold.value() / 100;
  const std::optional<double> high = lightEdgeCrossing(profile, gamma, 1 - f);
  if (!high) {
    return std::nullopt;
  }
  return *lightEdgeCrossing(profile, gamma, f) - *high;
}

}  // namespace tftsim
