#include "edge_profile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

#include "core/light_curve.h"
#include "core/model_setting.h"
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

EdgeProfile edgeProfile(const StepResponse& step, int speed, const IntegrationWidth& width) {
  if (!kModelSpeedRange.contains(speed)) {
    throw std::invalid_argument("an edge moves 1..1000 columns per frame");
  }
  if (!(width.columns > 0 && width.columns <= speed)) {
    throw std::invalid_argument("an eye integrates over more than 0 and at most speed columns");
  }
  EdgeProfile profile;
  profile.from_ = step.from;
  profile.to_ = step.to;
  profile.speed_ = speed;
  profile.integrationWidth_ = width;
  // The columns a window touches: the whole ones and, with a share of it, the next.
  const int reach = width.whole + (width.fraction > 0 ? 1 : 0);
  // Every window that starts left of this column sees only columns that have settled.
  profile.firstColumn_ = -(lastChange(step) * speed + reach);

  // Displayed levels of the columns firstColumn_ .. reach - 1, the last that a window from column
  // 0 touches.
  const int first = profile.firstColumn_;
  std::vector<int> displayed(static_cast<std::size_t>(reach - first));
  for (int x = first; x < reach; ++x) {
    const int frames = x >= 0 ? 0 : (-x + speed - 1) / speed;
    displayed[x - first] = step.levelAfter(frames);
  }
  const auto at = [&](int x) { return displayed[static_cast<std::size_t>(x - first)]; };
  // The whole columns' window slides right one column at a time; its sum of squares stays an
  // exact integer.
  profile.perceived_.resize(static_cast<std::size_t>(1 - first));
  const int m = width.whole;
  std::int32_t sum = 0;
  for (int k = 0; k < m; ++k) {
    sum += at(first + k) * at(first + k);
  }
  for (int x = first;; ++x) {
    int level = at(x);  // below one column the eye sees the column's own level
    if (m > 0 && width.fraction == 0) {
      level = perceivedLevelInDouble(sum, m);
    } else if (m > 0) {
      level = fractionalLevelInDouble(sum, at(x + m) * at(x + m), width.fraction, width.columns);
    }
    profile.perceived_[static_cast<std::size_t>(x - first)] = static_cast<Level>(level);
    if (x == 0) {
      break;
    }
    sum += at(x + m) * at(x + m) - at(x) * at(x);
  }
  return profile;
}

EdgeProfile edgeProfile(const StepResponse& step, int speed, const IntegrationWidth& width,
                        double gamma) {
  EdgeProfile profile = edgeProfile(step, speed, width);
  if (gamma == kNoGamma || width.whole == 0) {
    return profile;  // below one column the eye sees each column's own level either way
  }
  if (!isGammaValue(gamma)) {
    throw std::invalid_argument("the gamma must be 1..3 or srgb");
  }
  std::array<double, 256> light{};
  for (int c = 0; c < 256; ++c) light[c] = lightOfLevel(gamma, c);
  const int speedColumns = speed;
  const auto displayed = [&](int x) {
    return step.levelAfter(x >= 0 ? 0 : (-x + speedColumns - 1) / speedColumns);
  };
  const int first = profile.firstColumn_;
  for (int x = first; x <= 0; ++x) {
    double sum = 0;
    for (int k = 0; k < width.whole; ++k) {
      sum += light[displayed(x + k)];
    }
    sum += width.fraction * light[displayed(x + width.whole)];
    profile.perceived_[static_cast<std::size_t>(x - first)] =
        static_cast<Level>(levelOfLight(gamma, sum / width.columns));
  }
  return profile;
}

std::optional<double> edgeCrossing(const EdgeProfile& profile, Fraction fraction) {
  const int span = profile.span();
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

int edgeOvershootLevels(const EdgeProfile& profile) {
  int overshoot = 0;
  for (int x = profile.firstColumn(); x < 0; ++x) {
    overshoot = std::max(overshoot, profile.progressAt(x) - profile.span());
  }
  return overshoot;
}

std::optional<double> edgeWidth(const EdgeProfile& profile, const Threshold& threshold) {
  const int span = profile.span();
  const std::optional<double> high = edgeCrossing(profile, threshold.high(span));
  if (!high) {
    return std::nullopt;
  }
  // Found no farther from the edge than the high one, which reaches the low fraction as well.
  return *edgeCrossing(profile, threshold.low(span)) - *high;
}

}  // namespace tftsim
