#include "step_response.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "core/drive_table.h"

namespace tftsim {
namespace {

void checkStep(int from, int to) {
  if (from < 0 || from > 255 || to < 0 || to > 255 || from == to) {
    throw std::invalid_argument("a step runs between two different levels 0..255");
  }
}

// Where within frame n the path from c(n - 1) towards d(n) is `distance` spans from d(n), for a
// distance that lies between the frame's start and its end.
double crossingInFrame(const StepResponse& step, int n, double distance) {
  const int span = step.span();
  const int drive = step.driveProgress(n);
  const int progress = step.progress(n);
  if (progress == drive) {
    return n - 1.0;
  }
  const double e0 = static_cast<double>(std::abs(drive - step.progress(n - 1))) / span;
  const double e1 = static_cast<double>(std::abs(drive - progress)) / span;
  // Between 0 and 1 in exact arithmetic, since the distance lies between e1 and e0; the clamp keeps
  // a crossing that falls exactly on a frame's end in its own frame despite the logarithms'
  // rounding.
  const double share = std::log(distance / e0) / std::log(e1 / e0);
  return (n - 1) + std::clamp(share, 0.0, 1.0);
}

// The distance from frame n's drive to the level of progress `fraction` reached from below, in
// spans: the fraction's remainder, plus the drive's distance past the target where there is one.
double distanceBelowDrive(const StepResponse& step, int n, Fraction fraction) {
  const int beyond = step.driveProgress(n) - step.span();
  return beyond == 0 ? fraction.remainder()
                     : fraction.remainder() + static_cast<double>(beyond) / step.span();
}

}  // namespace

StepResponse stepResponse(const LevelTable& table, int from, int to, int overdrivePercent) {
  checkStep(from, to);
  const int firstDrive = driveLevel(overdrivePercent, to, from);
  StepResponse step;
  step.from = from;
  step.to = to;
  step.levels[0] = static_cast<Level>(from);
  step.drives[0] = static_cast<Level>(from);
  for (int n = 1; n <= StepResponse::kFrames; ++n) {
    step.drives[n] = static_cast<Level>(n == 1 ? firstDrive : to);
    step.levels[n] = table.at(step.drives[n], step.levels[n - 1]);
  }
  return step;
}

StepResponse stepResponse(const TransitionEntries& entries, int from, int to,
                          int overdrivePercent) {
  checkStep(from, to);
  const int firstDrive = driveLevel(overdrivePercent, to, from);
  StepResponse step;
  step.from = from;
  step.to = to;
  step.levels[0] = static_cast<Level>(from);
  step.drives[0] = static_cast<Level>(from);
  step.drives[1] = static_cast<Level>(firstDrive);
  step.levels[1] = entries.at(firstDrive, from);
  int n = 2;
  for (; n <= StepResponse::kFrames; ++n) {
    step.drives[n] = static_cast<Level>(to);
    step.levels[n] = entries.at(to, step.levels[n - 1]);
    if (step.levels[n] == step.levels[n - 1]) {
      break;  // from frame 2 on every frame drives the target: the level stays for good
    }
  }
  for (++n; n <= StepResponse::kFrames; ++n) {
    step.drives[n] = static_cast<Level>(to);
    step.levels[n] = step.levels[n - 1];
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
  step.drives.fill(static_cast<Level>(to));
  step.drives[0] = static_cast<Level>(from);
  return step;
}

std::optional<double> crossingTime(const StepResponse& step, Fraction fraction) {
  const int span = step.span();
  for (int n = 1; n <= StepResponse::kFrames; ++n) {
    if (fraction.reachedBy(step.progress(n), span)) {
      return crossingInFrame(step, n, distanceBelowDrive(step, n, fraction));
    }
  }
  return std::nullopt;
}

std::optional<double> settledTime(const StepResponse& step, const Threshold& threshold) {
  const int span = step.span();
  const Fraction high = threshold.high(span);
  const Fraction low = threshold.low(span);
  const auto below = [&](int n) { return !high.reachedBy(step.progress(n), span); };
  // Past 1 + f: more than f of the span beyond the target, decided exactly as reachedBy does.
  const auto above = [&](int n) {
    return (step.progress(n) - span) * low.denominator > low.numerator * span;
  };
  int last = StepResponse::kFrames;
  while (!below(last) && !above(last)) {
    --last;  // ends at frame 0 at the latest, whose progress 0 lies below the band
  }
  if (last == StepResponse::kFrames) {
    return std::nullopt;
  }
  const int n = last + 1;
  if (below(last)) {
    return crossingInFrame(step, n, distanceBelowDrive(step, n, high));
  }
  // Falling back into the band towards a drive at or below its upper edge 1 + f.
  const double distance = low.value() + static_cast<double>(span - step.driveProgress(n)) / span;
  return crossingInFrame(step, n, distance);
}

int overshootLevels(const StepResponse& step) {
  int overshoot = 0;
  for (int n = 1; n <= StepResponse::kFrames; ++n) {
    overshoot = std::max(overshoot, step.progress(n) - step.span());
  }
  return overshoot;
}

ResponseTime responseTime(const StepResponse& step, const Threshold& threshold) {
  const int span = step.span();
  ResponseTime result;
  const std::optional<double> high = crossingTime(step, threshold.high(span));
  // The level moves continuously from a, so it reaches the low fraction before the high one; a
  // step that settles has reached the high one.
  if (high) {
    const double low = *crossingTime(step, threshold.low(span));
    result.responseFrames = *high - low;
    result.settledFrames = settledTime(step, threshold);
    if (result.settledFrames) {
      result.perceivedFrames = *result.settledFrames - low;
    }
  }
  return result;
}

}  // namespace tftsim
