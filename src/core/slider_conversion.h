#pragma once

// The response sliders run from slow on the right to fast on the left: a position p of a slider
// with range min..max stands for the fraction (max + min - p) / max.

#include "integer_range.h"
#include "model_setting.h"

namespace tftsim {

/// The window's Picture slider: the pictures 1.bmp to 10.bmp. The other sliders' ranges are the
/// settings' own (model_setting.h).
inline constexpr IntegerRange kPictureRange{1, 10};

/// (max + min - position) / max, stored as the nearest single.
float responseFromPosition(int position, IntegerRange range);

/// The integer nearest to max + min - max * response, halves to even. Not clamped: the slider
/// clamps a position it is given into its range.
int positionFromResponse(float response, IntegerRange range);

}  // namespace tftsim
