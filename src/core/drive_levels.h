#pragma once

// Overdrive's drive levels computed rather than looked up in the drive table (drive_table.h):
// the same levels, a vector of them at a time. A run forms one drive per pixel of the window's
// planes, and the table's look-ups, one byte at a time, cost as much as a sixth of the run.

#include "level.h"

namespace tftsim {

/// drives[i] = OD[target[i]][previous[i]] for i < count, at an overdrive of 0..400 percent, as
/// driveLevel gives them (the percent is not checked here). The arrays must not overlap drives,
/// but target and previous may be one.
void computeDriveLevels(int overdrivePercent, const Level* target, const Level* previous,
                        Level* drives, int count);

}  // namespace tftsim
