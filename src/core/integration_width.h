#pragma once

// How many columns an eye that follows the motion integrates over during one frame. The panel
// holds each frame's levels for the whole refresh, so the eye sweeps `speed` columns while the
// light is on. A backlight lit for only part of each refresh (a strobe, black-frame insertion)
// shortens that stretch in proportion: w = speed * duty / 100 columns, m = floor(w) whole ones
// and a share f = w - m of the next. At a duty of 100 % it is the model's own `speed` columns.

namespace tftsim {

inline constexpr double kFullDuty = 100.0;

struct IntegrationWidth {
  double columns;   // w
  int whole;        // m
  double fraction;  // f, 0 <= f < 1

  /// The width for a speed of 1..10 and a duty in (0, 100] percent, in double as defined.
  static IntegrationWidth of(int speed, double dutyPercent);
};

}  // namespace tftsim
