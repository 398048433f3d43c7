#include "edge_profile.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "core/rounding.h"

namespace tftsim {
namespace {

// The first frame from which the step response no longer changes.
int lastChange(const StepResponse& step) {
  int frame = StepResponse::kFrames;
  while (frame > 0 && step.levels[frame - 1] == step.levels[StepResponse::kFrames]) {
    --frame;
  }
  return frame;
}

}  // namespace

int EdgeProfile::perceivedAt(int column) const {
  if (column >= 0) {
    return from_;
  }
  return perceived_[std::max(column, firstColumn_) - firstColumn_];
}

int EdgeProfile::progressAt(int column) const {
  const int level = perceivedAt(column);
  return to_ > from_ ? level - from_ : from_ - level;
}

EdgeProfile edgeProfile(const StepResponse& step, int speed, int integrationWidth) {
  if (speed < 1 || speed > 10 || integrationWidth < 1 || integrationWidth > 10) {
    throw std::invalid_argument("an edge moves 1..10 columns per frame");
  }
  EdgeProfile profile;
  profile.from_ = step.from;
  profile.to_ = step.to;
  profile.speed_ = speed;
  profile.integrationWidth_ = integrationWidth;
  // Every window that starts left of this column sees only columns that have settled.
  profile.firstColumn_ = -(lastChange(step) * speed + integrationWidth);

  // Displayed levels of the columns firstColumn_ .. integrationWidth - 1.
  const int first = profile.firstColumn_;
  std::vector<int> displayed(static_cast<std::size_t>(integrationWidth - first));
  for (int x = first; x < integrationWidth; ++x) {
    const int frames = x >= 0 ? 0 : (-x + speed - 1) / speed;
    displayed[x - first] = step.levelAfter(frames);
  }
  // The window slides right one column at a time; its sum of squares stays an exact integer.
  profile.perceived_.resize(static_cast<std::size_t>(1 - first));
  std::int32_t sum = 0;
  for (int k = 0; k < integrationWidth; ++k) {
    sum += displayed[k] * displayed[k];
  }
  for (int x = first; x <= 0; ++x) {
    profile.perceived_[x - first] =
        static_cast<Level>(perceivedLevelInDouble(sum, integrationWidth));
    const int leaving = displayed[x - first];
    const int entering = displayed[x - first + integrationWidth];
    sum += entering * entering - leaving * leaving;
  }
  return profile;
}

std::optional<double> edgeCrossing(const EdgeProfile& profile, Fraction fraction) {
  const int span =
      profile.to() > profile.from() ? profile.to() - profile.from() : profile.from() - profile.to();
  // Column 0 shows the old level, which no fraction above 0 reaches.
  for (int x = -1; x >= profile.firstColumn(); --x) {
    const int progress = profile.progressAt(x);
    if (!fraction.reachedBy(progress, span)) {
      continue;
    }
    // Column x + 1 has not reached it: q falls linearly from column x to column x + 1.
    const int next = profile.progressAt(x + 1);
    const double share = (progress - fraction.value() * span) / (progress - next);
    return x + std::clamp(share, 0.0, 1.0);
  }
  return std::nullopt;
}

std::optional<double> edgeWidth(const EdgeProfile& profile, const Threshold& threshold) {
  const int span =
      profile.to() > profile.from() ? profile.to() - profile.from() : profile.from() - profile.to();
  const std::optional<double> high = edgeCrossing(profile, threshold.high(span));
  if (!high) {
    return std::nullopt;
  }
  // Found no farther from the edge than the high one, which reaches the low fraction as well.
  return *edgeCrossing(profile, threshold.low(span)) - *high;
}

}  // namespace tftsim
