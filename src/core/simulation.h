#pragma once

// One run of the model for a setting, as every front end makes it: the transition table of the
// setting's panel, then the frame sequence and the motion integration at its motion
// (motion_simulation.h), on planes of the caller's own.

#include "colour_planes.h"
#include "model_setting.h"
#include "transition_table.h"

namespace tftsim {

struct Rendering {
  ColourPlanes displayed;  // the panel after the last frame
  ColourPlanes perceived;  // what an eye following the motion sees
};

/// The run for a setting. Throws std::invalid_argument for a setting out of range.
void simulate(const ColourPlanes& source, const ModelSetting& setting, Rendering& result);

/// The same through a table already built for the setting's panel (transitionTableFor), so that
/// runs that share a panel share its table.
void simulate(const ColourPlanes& source, const LevelTable& table, const MotionSetting& motion,
              Rendering& result);

}  // namespace tftsim
