#pragma once

// How a pixel of the modelled panel responds to a new target, frame by frame
// (docs/model.md#the-reports-figures).
//
// The step response from level a to level b (a != b) is c(0) = a and c(n) = table[b][c(n - 1)]
// for n = 1..64: the level shown after n frames with the new target. Progress p(n) is
// (c(n) - a) / (b - a); since every entry of a panel table lies between its current level and its
// target, p never decreases and never passes 1. It may stop short of 1: rounding can stall a slow
// transition a level or two before its target.
//
// The crossing time of a fraction f, in frames from the first frame with the new target, is found
// in the first frame n with p(n) >= f. Within that frame the remaining distance 1 - p falls from
// e0 = 1 - p(n - 1) to e1 = 1 - p(n) geometrically, as the table's per-frame blend does, so
//   t(f) = (n - 1) + ln((1 - f) / e0) / ln(e1 / e0),   and t(f) = n - 1 where e1 = 0.
// When no frame up to 64 reaches f, the fraction is not reached (an empty optional).
//
// The response time of a -> b is t(high) - t(low) and the settled time t(high), for a threshold's
// two fractions; a transition is within one refresh when its settled time is at most one frame.

#include <array>
#include <optional>

#include "core/level.h"
#include "core/transition_table.h"
#include "threshold.h"

namespace tftsim {

struct StepResponse {
  static constexpr int kFrames = 64;

  int from = 0;
  int to = 0;
  /// c(0) to c(64).
  std::array<Level, kFrames + 1> levels{};

  /// |to - from|.
  int span() const { return to > from ? to - from : from - to; }
  /// Levels covered towards the target after n frames (0..64): (c(n) - a) in the step's direction.
  int progress(int frames) const {
    return to > from ? levels[frames] - from : from - levels[frames];
  }
  /// The level shown after n frames for any n >= 0: c(64) from frame 64 on.
  Level levelAfter(int frames) const { return levels[frames < kFrames ? frames : kFrames]; }
};

/// The step response from `from` to `to` (0..255, different) through the table.
StepResponse stepResponse(const LevelTable& table, int from, int to);

/// The same on an instant panel (every entry its target): c(n) = to for every n >= 1.
StepResponse instantStepResponse(int from, int to);

/// t(f) in frames, or nothing when no frame up to 64 reaches the fraction.
std::optional<double> crossingTime(const StepResponse& step, Fraction fraction);

struct ResponseTime {
  /// t(high) - t(low); nothing when t(high) is not reached.
  std::optional<double> responseFrames;
  /// t(high).
  std::optional<double> settledFrames;

  bool withinOneRefresh() const { return settledFrames && *settledFrames <= 1; }
};

/// The response and settled times of a step for a threshold.
ResponseTime responseTime(const StepResponse& step, const Threshold& threshold);

}  // namespace tftsim
