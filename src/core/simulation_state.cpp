#include "simulation_state.h"

#include "rounding.h"
#include "slider_conversion.h"

namespace tftsim {

SimulationStateRecord SimulationState;

void ComputeCoefficients(SimulationStateRecord& state) {
  state.GrayCoef = state.GrayResponse;
  // The product of two singles is exact in double, so one rounding to single remains.
  state.FromBlackToWhiteCoef =
      static_cast<float>(static_cast<double>(state.GrayCoef) * state.BlackResponse);
  state.FromBlackCoef = state.FromBlackToWhiteCoef;
  // 1 - (1 - G) * 2/5 = (3 + 2G) / 5, the single nearest its exact value
  // (docs/model.md#the-coefficients); 3 + 2G is exact in double. At GrayResponse 0.25 this stores
  // 0.699999988, from which 255 - 255 * TB rounds to 77 where an exact 0.7 would give the tie
  // 76.5 and 76.
  state.ToBlackCoef = nearestSingleOfQuotient(3.0 + 2.0 * static_cast<double>(state.GrayCoef), 5);
}

void ComputeCoefficients() { ComputeCoefficients(SimulationState); }

void applyPanelSetting(const PanelSetting& panel, SimulationStateRecord& state) {
  checkSetting(panel);
  state.GrayResponse = grayResponseOf(panel);
  state.BlackResponse = blackResponseOf(panel);
  ComputeCoefficients(state);
}

}  // namespace tftsim
