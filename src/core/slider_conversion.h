#pragma once

// The response sliders run from slow on the right to fast on the left: a position p of a slider
// with range min..max stands for the fraction (max + min - p) / max.

namespace tftsim {

struct SliderRange {
  int min;
  int max;
};

inline constexpr SliderRange kGrayGrayRange{3, 12};
inline constexpr SliderRange kBlackGrayRange{2, 11};
inline constexpr SliderRange kSpeedRange{1, 10};
inline constexpr SliderRange kPictureRange{1, 10};

/// (max + min - position) / max, stored as the nearest single.
float responseFromPosition(int position, SliderRange range);

/// The integer nearest to max + min - max * response, halves to even. Not clamped: the slider
/// clamps a position it is given into its range.
int positionFromResponse(float response, SliderRange range);

}  // namespace tftsim
