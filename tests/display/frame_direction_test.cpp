// The frame tick with the picture moving left, down or up: the top row moves that way, wrapping
// over the cell's width or height, and the middle row shows the perceived picture Speed div 2 that
// way. Each pixel is checked against where the direction literally puts it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "core/simulation_state.h"
#include "display/display_state.h"
#include "display_fixture.h"

namespace tftsim::test {
namespace {

int wrapped(int value, int period) { return ((value % period) + period) % period; }

// How far the picture has moved across (to the right) and down after `moves` moves of `speed`.
std::array<int, 2> movedBy(Direction direction, int moves, int speed) {
  const int distance = moves * speed;
  switch (direction) {
    case Direction::Left:
      return {-distance, 0};
    case Direction::Down:
      return {0, distance};
    case Direction::Up:
      return {0, -distance};
    case Direction::Right:
      break;
  }
  return {distance, 0};
}

// The rows of the back surface against the picture moved by `by`: pixel (x, y) of a row shows
// the picture's ((x - across) mod 200, (y - down) mod 100).
testing::AssertionResult rowShows(const PictureSurface& back, int rowY,
                                  ColourValue (*pattern)(int, int), std::array<int, 2> by) {
  int wrong = 0;
  auto failure = testing::AssertionFailure();
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 800; ++x) {
      const ColourValue expected = pattern(wrapped(x - by[0], 200), wrapped(y - by[1], 100));
      if (back.canvas().pixel(x, rowY + y) != expected && ++wrong <= 3) {
        failure << "(" << x << ", " << rowY + y << ") is " << back.canvas().pixel(x, rowY + y)
                << ", expected " << expected << "\n";
      }
    }
  }
  if (wrong == 0) return testing::AssertionSuccess();
  return failure << wrong << " pixels differ";
}

struct DirectionCase {
  Direction direction;
  int speed;
  int ticks;
};

std::string caseName(const testing::TestParamInfo<DirectionCase>& info) {
  const DirectionCase& c = info.param;
  std::string name(directionName(c.direction));
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name + "Speed" + std::to_string(c.speed) + "Ticks" + std::to_string(c.ticks);
}

class FrameDirection : public DisplayTest, public testing::WithParamInterface<DirectionCase> {};

TEST_P(FrameDirection, TheTopRowMovesThatWayAndTheMiddleRowIsShiftedHalfTheSpeed) {
  const DirectionCase& c = GetParam();
  SimulationState.Speed = c.speed;
  SimulationState.MotionDirection = c.direction;
  back().fill(0x123456);
  ticks(c.ticks);
  // The last tick drew the top row where the moves before it had brought the picture.
  EXPECT_TRUE(rowShows(back(), 0, sourcePattern, movedBy(c.direction, c.ticks - 1, c.speed)));
  EXPECT_TRUE(rowShows(back(), 100, resultPattern, movedBy(c.direction, 1, c.speed / 2)));
  EXPECT_TRUE(rowShows(back(), 200, sourcePattern, {0, 0}));
}

// Speeds that wrap the 100 rows and the 200 columns after a few dozen ticks, an odd one whose
// half is rounded down, and speed 1, whose half is 0.
INSTANTIATE_TEST_SUITE_P(
    Directions, FrameDirection,
    testing::Values(DirectionCase{Direction::Right, 5, 3}, DirectionCase{Direction::Left, 5, 3},
                    DirectionCase{Direction::Left, 7, 45}, DirectionCase{Direction::Down, 5, 1},
                    DirectionCase{Direction::Down, 3, 40}, DirectionCase{Direction::Down, 10, 12},
                    DirectionCase{Direction::Up, 1, 2}, DirectionCase{Direction::Up, 9, 30},
                    DirectionCase{Direction::Up, 10, 11}),
    caseName);

TEST_F(DisplayTest, MovingDownOrUpTheCopiesStandAndTheVerticalPositionWraps) {
  for (const Direction direction : {Direction::Down, Direction::Up}) {
    DisplayState = DisplayStateRecord{};
    DisplayState.Busy = false;
    SimulationState.Speed = 7;
    SimulationState.MotionDirection = direction;
    ticks(15);
    EXPECT_EQ(DisplayState.CopyPositions, (std::array<std::int32_t, 5>{-200, 0, 200, 400, 600}));
    // 15 moves of 7 are 105 rows: 5 down, or 95 for up.
    EXPECT_EQ(DisplayState.VerticalPosition, direction == Direction::Down ? 5 : 95);
  }
}

TEST_F(DisplayTest, MovingLeftTheCopiesKeepTheirSpacingAndCoverTheTopRow) {
  SimulationState.MotionDirection = Direction::Left;
  for (int speed : {1, 3, 5, 10}) {
    SimulationState.Speed = speed;
    for (int tick = 0; tick < 1200; ++tick) {
      display_->tick();
      std::array<std::int32_t, 5> sorted = DisplayState.CopyPositions;
      std::sort(sorted.begin(), sorted.end());
      ASSERT_GE(sorted[0], -200) << speed << " " << tick;
      ASSERT_LE(sorted[0], 0) << speed << " " << tick;
      for (int j = 1; j < 5; ++j) ASSERT_EQ(sorted[j], sorted[0] + 200 * j);
    }
  }
}

TEST_F(DisplayTest, PauseShowsTheSharpPictureInPlaceInEveryDirection) {
  for (const Direction direction : {Direction::Left, Direction::Down, Direction::Up}) {
    SimulationState.MotionDirection = direction;
    display_->pausePressedByMouse();
    display_->tick();
    EXPECT_TRUE(rowShows(back(), 100, sourcePattern, {0, 0})) << directionName(direction);
    display_->pauseReleasedByMouse();
    display_->tick();
    EXPECT_TRUE(rowShows(back(), 100, resultPattern, movedBy(direction, 1, 2)))
        << directionName(direction);
  }
}

}  // namespace
}  // namespace tftsim::test
