#pragma once

// How a pixel of the modelled panel responds to a new target, frame by frame
// (docs/model.md#the-reports-figures), with or without overdrive (docs/model.md#overdrive).
//
// The step response from level a to level b (a != b) at an overdrive of K percent is c(0) = a and,
// for n = 1..64, c(n) = table[d(n)][c(n - 1)], where frame n drives d(n): d(1) = OD[b][a], the
// drive table's level for a controller whose previous target was a, and d(n) = OD[b][b] = b for
// every later frame. At K = 0 every frame drives b. Progress p(n) is (c(n) - a) / (b - a); every
// entry of a panel table lies between its current level and its drive, so without overdrive p
// never decreases and never passes 1. It may stop short of 1: rounding can stall a slow transition
// a level or two before its target. With overdrive p can pass 1 (an overshoot) and fall back.
//
// Within frame n the level moves from c(n - 1) towards the frame's drive d(n) along a first-order
// path: its distance to d(n) shrinks geometrically, as the table's per-frame blend does, to
// |d(n) - c(n)| at the frame's end; a frame that ends on its drive level gets there at once. Path
// and distances are monotone within a frame, so a fraction is first reached in the first frame
// whose end reaches it. With distances in units of the span |b - a|,
//   e0 = |D - q(n - 1)| / span,  e1 = |D - q(n)| / span,  r = (the fraction's remainder 1 - f)
//        + (D - span) / span where d(n) != b,
//   t(f) = (n - 1) + ln(r / e0) / ln(e1 / e0),   and t(f) = n - 1 where c(n) = d(n),
// q being the progress in levels and D the drive's progress. Where d(n) = b this is the plain
// panel's crossing time, operation for operation. When no frame up to 64 reaches f, the fraction
// is not reached (an empty optional).
//
// For a threshold's two fractions low = f and high = 1 - f: the initial response of a -> b is
// t(high) - t(low), the time of the rising or falling edge alone; the settled time is the time
// after which 1 - f <= p <= 1 + f holds to the end of the 64 frames, found from the last frame end
// outside that band and the crossing into it within the next frame (not reached when frame 64 ends
// outside it); the perceived response is settled - t(low). Without overshoot the settled time is
// t(high) and the perceived response the initial one. A transition is within one refresh when its
// settled time is at most one frame. The overshoot is the largest distance past b over the frame
// ends, in levels (0 when no frame end passes b).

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
  /// d(1) to d(64), the level each frame drives; drives[0] is a, the level before the step.
  std::array<Level, kFrames + 1> drives{};

  /// |to - from|.
  int span() const { return to > from ? to - from : from - to; }
  /// Levels covered towards the target after n frames (0..64): (c(n) - a) in the step's
  /// direction; over span() where the level has passed the target.
  int progress(int frames) const { return towards(levels[frames]); }
  /// The same for the level that frame n drives.
  int driveProgress(int frame) const { return towards(drives[frame]); }
  /// The level shown after n frames for any n >= 0: c(64) from frame 64 on.
  Level levelAfter(int frames) const { return levels[frames < kFrames ? frames : kFrames]; }

 private:
  int towards(int level) const { return to > from ? level - from : from - level; }
};

/// The step response from `from` to `to` (0..255, different) through the table, at an overdrive
/// of 0..400 percent; std::invalid_argument otherwise.
StepResponse stepResponse(const LevelTable& table, int from, int to, int overdrivePercent = 0);

/// The same through single entries of a panel's table (transition_table.h), each computed when the
/// step first visits it; bit for bit the step through the whole table.
StepResponse stepResponse(const TransitionEntries& entries, int from, int to,
                          int overdrivePercent = 0);

/// The same on an instant panel (every entry its target), without overdrive: c(n) = to for every
/// n >= 1.
StepResponse instantStepResponse(int from, int to);

/// t(f) in frames: the first time the progress reaches the fraction, or nothing when no frame up to
/// 64 reaches it.
std::optional<double> crossingTime(const StepResponse& step, Fraction fraction);

/// The settled time in frames for the threshold's band around the target, or nothing when frame 64
/// ends outside it.
std::optional<double> settledTime(const StepResponse& step, const Threshold& threshold);

/// The largest distance past the target over the frame ends, in levels; 0 without overshoot.
int overshootLevels(const StepResponse& step);

struct ResponseTime {
  /// The initial response t(high) - t(low); nothing when t(high) is not reached.
  std::optional<double> responseFrames;
  /// The settled time.
  std::optional<double> settledFrames;
  /// The perceived response settled - t(low); nothing when the step does not settle.
  std::optional<double> perceivedFrames;

  bool withinOneRefresh() const { return settledFrames && *settledFrames <= 1; }
};

/// The initial response, settled time and perceived response of a step for a threshold.
ResponseTime responseTime(const StepResponse& step, const Threshold& threshold);

}  // namespace tftsim
