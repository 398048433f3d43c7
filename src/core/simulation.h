#pragma once

// One run of the model for a setting, as every front end makes it: the tables of the setting's
// panel, then the frame sequence and the motion integration at its motion (motion_simulation.h),
// on planes of the caller's own.

#include <optional>

#include "colour_planes.h"
#include "model_setting.h"
#include "motion_simulation.h"
#include "picture_planes.h"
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

/// The results of a run over planes of any size, of the source's size.
struct PictureRendering {
  PicturePlanes displayed;  // the panel after the last frame
  PicturePlanes perceived;  // what an eye following the motion sees
};

/// The run for a setting over planes of any size (motion_simulation.h): a speed of 1..1000 and at
/// most the source's width. Throws std::invalid_argument for a setting out of range or empty
/// planes; the results are given the source's size.
void simulate(const PicturePlanes& source, const ModelSetting& setting, PictureRendering& result);

/// The same through tables already made for the setting's panel; progress, when given, is told
/// of the work done, on the calling thread.
void simulate(const PicturePlanes& source, const PanelTables& tables, const MotionSetting& motion,
              PictureRendering& result, const MotionProgress& progress = {});

}  // namespace tftsim
