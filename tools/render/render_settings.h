#pragma once

// One run of the model as the window makes it: the three slider settings, the transition table
// they give and the motion simulation of a source picture; and the backlight's duty, which the
// window always holds at 100 %: the share of each refresh that the backlight is lit.

#include <tuple>

#include "core/colour_planes.h"
#include "core/integration_width.h"
#include "core/transition_table.h"

namespace tftsim {

struct RenderSettings {
  int speed = 5;                   // pixels per frame, 1..10
  int grayGray = 7;                // Gray-Gray slider position, 3..12
  int blackGray = 8;               // Black-Gray slider position, 2..11
  double dutyPercent = kFullDuty;  // 1..100; the duty changes only the motion integration

  /// What the transition table depends on: settings with equal keys share one table.
  auto tableKey() const { return std::tuple(grayGray, blackGray); }
};

/// The transition table of the settings, as a recompute of the window builds it.
LevelTable transitionTableFor(const RenderSettings& settings);

struct Rendering {
  ColourPlanes displayed;  // the panel after the last frame
  ColourPlanes perceived;  // what an eye following the motion sees
};

/// The motion simulation of the source at the settings' speed and duty, through the table.
void render(const ColourPlanes& source, const LevelTable& table, const RenderSettings& settings,
            Rendering& result);

}  // namespace tftsim
