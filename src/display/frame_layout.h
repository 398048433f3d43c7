#pragma once

// Where the frame tick puts the copies on the 800 x 360 back surface: three rows of 200 x 100
// cells. The top row's five copies keep a 200-pixel spacing on a 1000-pixel period, so that they
// always cover columns 0 to 799 between them. Moving left they go the mirrored way; moving down
// or up the copies stand at 0, 200, 400 and 600 and the picture turns round within each cell,
// over its 100 rows, as the model wraps it.

#include <QRect>

#include "core/direction.h"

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

/// The middle row's shift, across or down, in the direction the picture moves: the perceived
/// picture integrates the stretch ahead of each pixel, so it is drawn that far along.
struct RowShift {
  int across = 0;  // to the right
  int down = 0;
};
constexpr RowShift middleRowShift(int speed, Direction direction) {
  const int offset = middleRowOffset(speed);
  switch (direction) {
    case Direction::Left:
      return {-offset, 0};
    case Direction::Down:
      return {0, offset};
    case Direction::Up:
      return {0, -offset};
    case Direction::Right:
      break;
  }
  return {offset, 0};
}

/// A copy's next position moving left: the mirror image of advancedCopyPosition, wrapping below
/// -200 by the 1000-pixel period.
constexpr int retreatedCopyPosition(int position, int speed) {
  const int difference = position - speed;
  return difference < -200 ? difference + 1000 : difference;
}

/// The top row's next vertical position moving down or up: 0..99, by the speed, wrapped over the
/// cell's 100 rows.
constexpr int nextVerticalPosition(int position, int speed, Direction direction) {
  const int rows = kCellRect.height();
  const int step = direction == Direction::Up ? rows - speed % rows : speed % rows;
  return (position + step) % rows;
}

/// A moving copy's next position. Past 800 it wraps by the 1000-pixel period (sums reach at most
/// 810, so the remainder minus 200 is the sum minus 1000); exactly 800 is drawn once more there.
constexpr int advancedCopyPosition(int position, int speed) {
  const int sum = position + speed;
  return sum > 800 ? sum % 800 - 200 : sum;
}

}  // namespace tftsim
