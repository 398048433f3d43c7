/*
 * Builds the transition table from the two slider positions alone and runs the motion simulation
 * through it, so one table serves every speed and duty.
 */
#include "render_settings.h"

#include "core/motion_simulation.h"

namespace tftsim {

LevelTable transitionTableFor(const RenderSettings& settings) {
  return transitionTableForPositions(settings.grayGray, settings.blackGray);
}

void render(const ColourPlanes& source, const LevelTable& table, const RenderSettings& settings,
            Rendering& result) {
  SimulateMotion(source, table, settings.speed, result.displayed, result.perceived,
                 settings.dutyPercent);
}

}  // namespace tftsim
