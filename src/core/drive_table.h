#pragma once

// Overdrive (response-time compensation, docs/model.md#overdrive): in front of the panel a
// controller drives each pixel past the level it is asked for, so that the slow panel arrives
// sooner. It knows the target of the previous frame, not the level the pixel shows, and drives
//   OD[target][previous] = target + K * (target - previous) / 100
// with the quotient rounded to the nearest integer (an exact half to the even one, in integer
// arithmetic) and the sum clamped to 0..255, K the overdrive in percent. The table depends on K
// alone: OD[t][t] = t, and at K = 0 OD[t][p] = t, the panel without a controller. Clamping is real:
// a transition to 0 or 255 cannot be overdriven.

#include "model_setting.h"
#include "transition_table.h"

namespace tftsim {

/// OD[target][previous] for an overdrive of K percent (0..400); std::invalid_argument otherwise.
int driveLevel(int overdrivePercent, int target, int previous);

/// The whole drive table, [target][previous], target-major like the transition table.
LevelTable driveTableFor(int overdrivePercent);

/// The first frame of a run with overdrive in one table: a pixel that shows level s, its previous
/// target s too, driven towards t reaches transition[OD[t][s]][s], held as [t][s].
LevelTable firstFrameTableFor(const LevelTable& transition, const LevelTable& drive);

}  // namespace tftsim
