#pragma once

// One run of the model for a setting, as every front end makes it: the tables of the setting's
// panel, then the frame sequence and the motion integration at its motion (motion_simulation.h),
// on planes of the caller's own.

#include <optional>

#include "colour_planes.h"
#include "model_setting.h"
#include "transition_table.h"

namespace tftsim {

struct Rendering {
  ColourPlanes displayed;  // the panel after the last frame
  ColourPlanes perceived;  // what an eye following the motion sees
};

/// What a panel setting makes of the panel: the transition table of its responses and, with
/// overdrive, the controller's drive table (drive_table.h).
struct PanelTables {
  LevelTable transition;
  std::optional<LevelTable> drive;  // none at an overdrive of 0
};

/// The tables of a panel setting. Throws std::invalid_argument for a setting out of range.
PanelTables panelTablesFor(const PanelSetting& panel);

/// The run for a setting. Throws std::invalid_argument for a setting out of range.
void simulate(const ColourPlanes& source, const ModelSetting& setting, Rendering& result);

/// The same through tables already made for the setting's panel (panelTablesFor), so that runs
/// that share a panel share its tables.
void simulate(const ColourPlanes& source, const PanelTables& tables, const MotionSetting& motion,
              Rendering& result);

}  // namespace tftsim
