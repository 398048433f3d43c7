#pragma once

// How an eye that follows a moving edge perceives it on the modelled panel
// (docs/model.md#edge-profile).
//
// An isolated edge from level a to level b moves right by `speed` columns per frame. Column x,
// counted from the edge (x = 0 is the first column still at the old level a), displays a for
// x >= 0 and c(ceil(-x / speed)) for x < 0, c being the step response from a to b (c(64) beyond
// frame 64): the trail the panel leaves behind an edge that no other edge disturbs. The perceived
// level P(x) is the model's own motion integration over the w columns that an eye following the
// motion crosses while the backlight is lit (integration_width.h): w = speed with the backlight on
// for the whole refresh, speed * duty / 100 with a strobe. With m = floor(w) and f = w - m,
// S = D(x)^2 + .. + D(x + m - 1)^2 + f * D(x + m)^2 and P(x) is the root of S / w rounded with
// halves to the even neighbour, in double; below one column (m = 0) it is D(x) itself. Where f is
// 0 it is the model's whole-width integration, the same rounding of the same sum.
//
// q(x) = (P(x) - a) / (b - a) falls from about 1 far left to 0 at x >= 0. The crossing of a
// fraction f is the point nearest the edge where q, linear between neighbouring columns, equals
// f. The edge width is crossing(low) - crossing(high) in pixels for a threshold's two fractions,
// and the edge time (the blurred-edge time) is the width / speed in frames. A crossing that no
// column reaches (a stalled step) leaves the width unknown: an empty optional.
//
// Built from an overdriven step response, the trail can pass b: the perceived edge shows a corona,
// a band brighter (or darker) than b behind the edge. Its edge overshoot is the largest distance
// past b of P(x), in levels, 0 when no column passes b.

#include <optional>
#include <vector>

#include "core/integration_width.h"
#include "core/level.h"
#include "step_response.h"
#include "threshold.h"

namespace tftsim {

class EdgeProfile {
 public:
  int from() const { return from_; }
  int to() const { return to_; }
  int speed() const { return speed_; }
  /// |b - a|.
  int span() const { return to_ > from_ ? to_ - from_ : from_ - to_; }
  const IntegrationWidth& integrationWidth() const { return integrationWidth_; }

  /// The leftmost column held: every column left of it perceives the same level as it does.
  int firstColumn() const { return firstColumn_; }
  /// P(x) for any column.
  int perceivedAt(int column) const;
  /// |P(x) - a|: the levels covered towards b at column x.
  int progressAt(int column) const;

 private:
  friend EdgeProfile edgeProfile(const StepResponse& step, int speed,
                                 const IntegrationWidth& width);
  friend EdgeProfile edgeProfile(const StepResponse& step, int speed, const IntegrationWidth& width,
                                 double gamma);

  int from_ = 0;
  int to_ = 0;
  int speed_ = 1;
  IntegrationWidth integrationWidth_{1, 1, 0};
  int firstColumn_ = 0;
  std::vector<Level> perceived_;  // columns firstColumn_ .. 0
};

/// The perceived profile of the step's edge moving at `speed` (1..1000) columns per frame,
/// integrated over `width`, over 0 and at most `speed` columns; std::invalid_argument otherwise.
EdgeProfile edgeProfile(const StepResponse& step, int speed, const IntegrationWidth& width);

/// The same with the backlight lit for `dutyPercent` (over 0, at most 100) of each refresh; by
/// default for the whole of it, so that the eye integrates over the `speed` columns it crosses.
inline EdgeProfile edgeProfile(const StepResponse& step, int speed,
                               double dutyPercent = kFullDuty) {
  return edgeProfile(step, speed, IntegrationWidth::of(speed, dutyPercent));
}

/// The same with the eye adding light by a display's curve (core/light_curve.h): P(x) is the level
/// whose light is the mean of E over the window, whole columns weighing 1 and the next its share,
/// as the engine's integration in light takes it, summed afresh in order; below one column D(x)
/// itself. kNoGamma gives the profile above.
EdgeProfile edgeProfile(const StepResponse& step, int speed, const IntegrationWidth& width,
                        double gamma);

/// The crossing of a fraction in columns (negative: left of the edge), or nothing.
std::optional<double> edgeCrossing(const EdgeProfile& profile, Fraction fraction);

/// The largest distance past the step's target of the perceived level, in levels; 0 without a
/// corona.
int edgeOvershootLevels(const EdgeProfile& profile);

/// crossing(low) - crossing(high) in pixels, or nothing when the high fraction is not reached.
std::optional<double> edgeWidth(const EdgeProfile& profile, const Threshold& threshold);

/// The blurred-edge time in frames of an edge of this width moving at `speed` columns per frame.
inline double edgeTimeFrames(double widthPx, int speed) { return widthPx / speed; }

}  // namespace tftsim
