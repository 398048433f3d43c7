#pragma once

// The program-wide record of the window's settings and the coefficients derived from them.
//
// Every field keeps the name, type, order and initial value the model defines
// (docs/model.md#the-settings). The response
// settings and coefficients are 32-bit singles and always lie in 0..1; Speed is 1..10 and
// PictureNumber 1..10 once the sliders have set them. The display's flags and copy positions are
// the display's own (display/display_state.h). The last two fields come after the model's own: the
// backlight's duty and the overdrive (docs/model.md#duty), whose defaults are the model's panel,
// lit for the whole refresh and driven to its targets. After them the curve the eye adds light by
// and the direction the picture moves in, whose defaults are the model's own: the levels' squares,
// moving right.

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
  float GrayResponse = 0.7f;
  float BlackResponse = 0.5f;
  double DutyPercent = kFullDuty;     // kLowestDuty..kFullDuty
  std::int32_t OverdrivePercent = 0;  // kOverdriveRange
  double Gamma = kNoGamma;            // isGammaValue
  Direction MotionDirection = Direction::Right;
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
