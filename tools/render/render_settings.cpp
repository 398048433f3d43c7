#include "render_settings.h"

#include "core/motion_simulation.h"
#include "core/simulation_state.h"
#include "core/slider_conversion.h"

namespace tftsim {

LevelTable transitionTableFor(const RenderSettings& settings) {
  SimulationStateRecord state;
  state.Speed = settings.speed;
  state.GrayResponse = responseFromPosition(settings.grayGray, kGrayGrayRange);
  state.BlackResponse = responseFromPosition(settings.blackGray, kBlackGrayRange);
  ComputeCoefficients(state);
  LevelTable table;
  BuildTransitionTable(state, table);
  return table;
}

void render(const ColourPlanes& source, const LevelTable& table, const RenderSettings& settings,
            Rendering& result) {
  SimulateMotion(source, table, settings.speed, result.displayed, result.perceived,
                 settings.dutyPercent);
}

}  // namespace tftsim
