#include "simulation_state.h"

#include "slider_conversion.h"

namespace tftsim {

SimulationStateRecord SimulationState;

void ComputeCoefficients(SimulationStateRecord& state) {
  state.GrayCoef = state.GrayResponse;
  // The product of two singles is exact in double, so one rounding to single remains.
  state.FromBlackToWhiteCoef =
      static_cast<float>(static_cast<double>(state.GrayCoef) * state.BlackResponse);
  state.FromBlackCoef = state.FromBlackToWhiteCoef;
  // Extended precision with an extended 0.4, as the panel model defines the rounding
  // (docs/model.md#the-coefficients): at GrayResponse 0.25 this stores 0.699999988, the single
  // nearest the exact 0.7, from which 255 - 255 * TB rounds to 77 where an exact 0.7 would give
  // the tie 76.5 and 76.
  state.ToBlackCoef =
      static_cast<float>(1.0L - (1.0L - static_cast<long double>(state.GrayCoef)) * 0.4L);
}

void ComputeCoefficients() { ComputeCoefficients(SimulationState); }

void applyPanelSetting(const PanelSetting& panel, SimulationStateRecord& state) {
  checkSetting(panel);
  state.GrayResponse = responseFromPosition(panel.grayGray, kGrayGrayRange);
  state.BlackResponse = responseFromPosition(panel.blackGray, kBlackGrayRange);
  ComputeCoefficients(state);
}

}  // namespace tftsim
