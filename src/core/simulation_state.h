#pragma once

// The program-wide record of settings, derived coefficients, flags and copy positions.
//
// Every field keeps the name, type, order and initial value the model defines
// (docs/model.md#the-settings). The response
// settings and coefficients are 32-bit singles and always lie in 0..1; Speed is 1..10 and
// PictureNumber 1..10 once the sliders have set them. Only the recompute sequences and the display
// tick touch the flags; only the display tick moves CopyPositions.

#include <array>
#include <cstdint>

#include "model_setting.h"

namespace tftsim {

struct SimulationStateRecord {
  std::int32_t Speed = 5;
  std::int32_t DarkLevel = 31;
  float FromBlackCoef = 1.0f;
  float ToBlackCoef = 1.0f;
  float FromBlackToWhiteCoef = 1.0f;
  float GrayCoef = 1.0f;
  std::int32_t PictureNumber = 1;
  bool Running = true;
  bool RedrawNeeded = true;
  bool Busy = true;
  float GrayResponse = 0.7f;
  float BlackResponse = 0.5f;
  std::array<std::int32_t, 5> CopyPositions{-200, 0, 200, 400, 600};
};

/// The one instance the argument-free routines work on, with its initial values at start.
extern SimulationStateRecord SimulationState;

/// Derives GrayCoef, FromBlackToWhiteCoef, FromBlackCoef and ToBlackCoef from the two responses.
void ComputeCoefficients(SimulationStateRecord& state);

/// ComputeCoefficients on the program-wide SimulationState.
void ComputeCoefficients();

/// GrayResponse and BlackResponse of the panel, its real responses or its slider positions as the
/// window's sliders set them, and the coefficients derived from them. Throws
/// std::invalid_argument for a panel out of range.
void applyPanelSetting(const PanelSetting& panel, SimulationStateRecord& state);

}  // namespace tftsim
