#pragma once

// Where the frame tick puts the copies on the 800 x 360 back surface: three rows of 200 x 100
// cells. The top row's five copies keep a 200-pixel spacing on a 1000-pixel period, so that they
// always cover columns 0 to 799 between them.

#include <QRect>

namespace tftsim {

/// Every copy takes this rectangle of its source: the bounds of the result picture.
inline constexpr QRect kCellRect{0, 0, 200, 100};
inline constexpr int kCellWidth = 200;
inline constexpr int kTopRowY = 0;
inline constexpr int kMiddleRowY = 100;
inline constexpr int kBottomRowY = 200;
inline constexpr int kStaticCopies = 4;

/// The middle row's shift to the right while running: half the speed, the remainder dropped.
constexpr int middleRowOffset(int speed) { return speed / 2; }

/// A moving copy's next position. Past 800 it wraps by the 1000-pixel period (sums reach at most
/// 810, so the remainder minus 200 is the sum minus 1000); exactly 800 is drawn once more there.
constexpr int advancedCopyPosition(int position, int speed) {
  const int sum = position + speed;
  return sum > 800 ? sum % 800 - 200 : sum;
}

}  // namespace tftsim
