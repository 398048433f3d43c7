#include "simulation.h"

#include "motion_simulation.h"

namespace tftsim {

void simulate(const ColourPlanes& source, const ModelSetting& setting, Rendering& result) {
  checkSetting(setting);
  simulate(source, transitionTableFor(setting.panel), setting.motion, result);
}

void simulate(const ColourPlanes& source, const LevelTable& table, const MotionSetting& motion,
              Rendering& result) {
  checkSetting(motion);
  SimulateMotion(source, table, motion.speed, result.displayed, result.perceived,
                 motion.dutyPercent);
}

}  // namespace tftsim
