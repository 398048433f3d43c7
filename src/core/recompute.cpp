#include "recompute.h"

#include "engine.h"
#include "motion_simulation.h"
#include "simulation_state.h"
#include "transition_table.h"

namespace tftsim {
namespace {

// Clears Busy however the sequence ends: a tick draws nothing while it is set, so a failed
// sequence that left it set would stop the display for good.
class BusyScope {
 public:
  BusyScope() {
    SimulationState.Busy = true;
    SimulationState.RedrawNeeded = true;
  }
  ~BusyScope() { SimulationState.Busy = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

void recomputeFromSource(PictureTransfers& transfers) {
  ComputeCoefficients();
  BuildTransitionTable();
  SimulateMotion();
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
  engine.run(SourcePlanes, tables, MotionSetting{state.Speed, state.DutyPercent}, DisplayedPlanes,
             PerceivedPlanes);
}

void Recompute(PictureTransfers& transfers) {
  BusyScope busy;
  recomputeFromSource(transfers);
}

void RecomputeWithPicture(PictureTransfers& transfers) {
  BusyScope busy;
  transfers.LoadSourcePicture();
  recomputeFromSource(transfers);
}

}  // namespace tftsim
