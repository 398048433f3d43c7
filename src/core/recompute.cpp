/*
 * Runs the recompute steps in a fixed order over program-wide state: coefficients, the transition
 * table, the motion simulation, then the result picture. RecomputeWithPicture loads the source
 * picture first.
 */
#include "recompute.h"

#include "engine.h"
#include "motion_simulation.h"
#include "simulation_state.h"
#include "transition_table.h"

namespace tftsim {
namespace {

void recomputeFromSource(PictureTransfers& transfers) {
  ComputeCoefficients();
  BuildTransitionTable();
  SimulateMotion();
  // Last, because it copies PerceivedPlanes, which SimulateMotion has just written.
  transfers.StoreResultPicture();
}

}  // namespace

void SimulateMotion() {
  const SimulationStateRecord& state = SimulationState;
  Engine& engine = modelEngine();
  // The program-wide table as it stands, shared without a copy (it outlives every run).
  const PanelTables tables{
      std::shared_ptr<const LevelTable>(std::shared_ptr<void>(), &TransitionTable),
      engine.driveTableFor(state.OverdrivePercent)};
  // Speed, duty, direction and gamma all come from SimulationState.
  MotionSetting motion{state.Speed, state.DutyPercent, state.MotionDirection};
  motion.gamma = state.Gamma;
  engine.run(SourcePlanes, tables, motion, DisplayedPlanes, PerceivedPlanes);
}

void Recompute(PictureTransfers& transfers) { recomputeFromSource(transfers); }

void RecomputeWithPicture(PictureTransfers& transfers) {
  transfers.LoadSourcePicture();
  recomputeFromSource(transfers);
}

}  // namespace tftsim
