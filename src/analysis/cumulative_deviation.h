#pragma once

// How far, and for how long, a step's pixel lies from its target, and how much of the step its
// first refresh covers (docs/model.md#cumulative-deviation-and-refresh-compliance). Each level
// c(n) of the step response is held for its whole refresh n, as the motion simulation shows it,
// and a refresh lasts T = 1000 / Hz ms:
//
//   refresh      |c(1) - b| * T, in level ms;
//   first 100 ms the sum over n = 1, 2, ... of |c(n) - b| * T times the share of refresh n that
//                lies within the first 100 ms (c(n) = c(64) past 64), in level ms;
//   ms           the first 100 ms' figure over |b - a|: the delay of an ideal step that deviates
//                as much, overshoot included;
//   compliance   100 * max(0, 1 - |c(1) - b| / |b - a|) percent.

#include "step_response.h"

namespace tftsim {

struct CumulativeDeviation {
  double refreshLevelMs = 0;
  double first100MsLevelMs = 0;
  double ms = 0;
  double compliancePercent = 0;
};

/// The step's deviation at a refresh rate over 0 Hz; std::invalid_argument otherwise.
CumulativeDeviation cumulativeDeviation(const StepResponse& step, double refreshRateHz);

}  // namespace tftsim
