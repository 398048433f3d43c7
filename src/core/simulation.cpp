/*
 * Builds a panel's tables and runs the motion simulation for a setting, on fixed colour planes or
 * on pictures of any size. The overloads that take a whole setting check it, build its tables and
 * hand them on to the overloads that take ready tables. Callers that run one panel at many motions
 * can call panelTablesFor once and reuse the result.
 */
#include "simulation.h"

#include "drive_table.h"
#include "motion_simulation.h"

namespace tftsim {

PanelTables panelTablesFor(const PanelSetting& panel) {
  checkSetting(panel);
  // The drive table is left empty at an overdrive of 0 and is built only when one is set.
  PanelTables tables{transitionTableFor(panel), std::nullopt};
  if (panel.overdrivePercent != 0) {
    tables.drive = driveTableFor(panel.overdrivePercent);
  }
  return tables;
}

void simulate(const ColourPlanes& source, const ModelSetting& setting, Rendering& result) {
  // The whole setting is checked before any table is built from its panel.
  checkSetting(setting);
  simulate(source, panelTablesFor(setting.panel), setting.motion, result);
}

void simulate(const ColourPlanes& source, const PanelTables& tables, const MotionSetting& motion,
              Rendering& result) {
  checkSetting(motion);
  // An empty drive table goes to the simulation as a null pointer, which means no overdrive.
  SimulateMotion(source, tables.transition, motion.speed, result.displayed, result.perceived,
                 motion.dutyPercent, tables.drive ? &*tables.drive : nullptr);
}

void simulate(const PicturePlanes& source, const ModelSetting& setting, PictureRendering& result) {
  // Checked against the source's width, since the speed may be at most the picture's width.
  checkSetting(setting, source.width());
  simulate(source, panelTablesFor(setting.panel), setting.motion, result);
}

void simulate(const PicturePlanes& source, const PanelTables& tables, const MotionSetting& motion,
              PictureRendering& result, const MotionProgress& progress) {
  checkSetting(motion, source.width());
  // The progress is passed through to SimulateMotion, which reports to it on the calling thread.
  SimulateMotion(source, tables.transition, motion.speed, result.displayed, result.perceived,
                 motion.dutyPercent, tables.drive ? &*tables.drive : nullptr, progress);
}

}  // namespace tftsim
