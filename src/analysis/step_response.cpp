#include "step_response.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tftsim {
namespace {

void checkStep(int from, int to) {
  if (from < 0 || from > 255 || to < 0 || to > 255 || from == to) {
    throw std::invalid_argument("a step runs between two different levels 0..255");
  }
}

}  // namespace

StepResponse stepResponse(const LevelTable& table, int from, int to) {
  checkStep(from, to);
  StepResponse step;
  step.from = from;
  step.to = to;
  step.levels[0] = static_cast<Level>(from);
  for (int n = 1; n <= StepResponse::kFrames; ++n) {
    step.levels[n] = table.at(to, step.levels[n - 1]);
  }
  return step;
}

StepResponse instantStepResponse(int from, int to) {
  checkStep(from, to);
  StepResponse step;
  step.from = from;
  step.to = to;
  step.levels.fill(static_cast<Level>(to));
  step.levels[0] = static_cast<Level>(from);
  return step;
}

std::optional<double> crossingTime(const StepResponse& step, Fraction fraction) {
  const int span = step.span();
  for (int n = 1; n <= StepResponse::kFrames; ++n) {
    const int progress = step.progress(n);
    if (!fraction.reachedBy(progress, span)) {
      continue;
    }
    if (progress == span) {
      return n - 1.0;
    }
    const double e0 = static_cast<double>(span - step.progress(n - 1)) / span;
    const double e1 = static_cast<double>(span - progress) / span;
    // Between 0 and 1 in exact arithmetic, since e1 <= 1 - f < e0; the clamp keeps a crossing that
    // falls exactly on a frame's end in its own frame despite the logarithms' rounding.
    const double share = std::log(fraction.remainder() / e0) / std::log(e1 / e0);
    return (n - 1) + std::clamp(share, 0.0, 1.0);
  }
  return std::nullopt;
}

ResponseTime responseTime(const StepResponse& step, const Threshold& threshold) {
  const int span = step.span();
  ResponseTime result;
  result.settledFrames = crossingTime(step, threshold.high(span));
  // Progress never decreases and low <= high, so the low fraction is reached whenever the high one
  // is.
  if (result.settledFrames) {
    result.responseFrames = *result.settledFrames - *crossingTime(step, threshold.low(span));
  }
  return result;
}

}  // namespace tftsim
