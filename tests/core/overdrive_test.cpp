// The overdrive controller: its drive table worked out by hand, and the frame sequence with the
// drive against the literal port of the model.

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

#include "core/drive_table.h"
#include "core/motion_simulation.h"
#include "core/simulation.h"
#include "support/literal_model.h"

namespace tftsim {
namespace {

struct DriveCase {
  const char* name;
  int percent;
  int target;
  int previous;
  int drive;
};

class DriveTableByHand : public testing::TestWithParam<DriveCase> {};

TEST_P(DriveTableByHand, DrivesTargetPlusItsShareOfTheStep) {
  const DriveCase& c = GetParam();
  EXPECT_EQ(driveLevel(c.percent, c.target, c.previous), c.drive);
  EXPECT_EQ(driveTableFor(c.percent).at(c.target, c.previous), c.drive);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriveTableByHand,
    testing::Values(
        // 153 + 102 = 255 and 51 - 51 = 0, the hand check.
        DriveCase{"RisingAtAHundred", 100, 153, 51, 255},
        DriveCase{"FallingAtFifty", 50, 51, 153, 0}, DriveCase{"UpByHalfAStep", 50, 102, 51, 128},
        // 25.5 goes to the even 26 above; halves below zero go to the even neighbour too.
        DriveCase{"HalfToEvenUp", 50, 101, 100, 101},       // 0.5 -> 0
        DriveCase{"HalfToEvenUpOdd", 50, 103, 100, 105},    // 1.5 -> 2
        DriveCase{"HalfToEvenDown", 50, 100, 101, 100},     // -0.5 -> 0
        DriveCase{"HalfToEvenDownOdd", 50, 100, 103, 98},   // -1.5 -> -2
        DriveCase{"NearestBelowAHalf", 33, 103, 100, 104},  // 0.99 -> 1
        // Clamping is real: to black or white no further drive is possible.
        DriveCase{"ClampedAtWhite", 400, 255, 0, 255}, DriveCase{"ClampedAtBlack", 400, 0, 255, 0},
        DriveCase{"ClampedPastWhite", 400, 200, 100, 255},
        DriveCase{"NoStepNoDrive", 400, 77, 77, 77}, DriveCase{"OffDrivesTheTarget", 0, 9, 200, 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DriveTable, AtZeroIsTheTargetAndWithoutAStepTheTargetAtAnyStrength) {
  const LevelTable off = driveTableFor(0);
  for (int percent : {0, 1, 100, 400}) {
    const LevelTable table = driveTableFor(percent);
    for (int t = 0; t < 256; ++t) {
      EXPECT_EQ(table.at(t, t), t);
      for (int p = 0; p < 256; ++p) ASSERT_EQ(off.at(t, p), t);
    }
  }
  EXPECT_THROW(driveLevel(-1, 0, 0), std::invalid_argument);
  EXPECT_THROW(driveTableFor(401), std::invalid_argument);
}

LevelTable tableOf(int (*entry)(int target, int current)) {
  LevelTable table;
  for (int t = 0; t < 256; ++t)
    for (int c = 0; c < 256; ++c) table.at(t, c) = static_cast<Level>(entry(t, c));
  return table;
}

template <typename ColumnLevel>
ColourPlanes pictureOf(ColumnLevel columnLevel) {
  ColourPlanes planes;
  for (int p = 0; p < 3; ++p)
    for (int x = 0; x < 200; ++x)
      for (int y = 0; y < 100; ++y) planes.at(p, x, y) = static_cast<Level>(columnLevel(x));
  return planes;
}

// On an instant panel the last frame's drive is what shows: OD[S(x)][S(x + speed)].
TEST(OverdrivenFrames, AnInstantPanelShowsTheLastFramesDrive) {
  const LevelTable instant = tableOf([](int t, int) { return t; });
  const LevelTable drive = driveTableFor(100);
  const ColourPlanes source = pictureOf([](int x) { return x == 100 ? 150 : 100; });
  Rendering result;
  SimulateMotion(source, instant, 1, result.displayed, result.perceived, kFullDuty, &drive);
  for (int x = 0; x < 200; ++x) {
    // Ahead of the bright column the drive undershoots, on it it overshoots: a corona.
    const int expected = x == 99 ? 50 : x == 100 ? 200 : 100;
    ASSERT_EQ(result.displayed.at(1, x, 42), expected) << x;
  }
}

ColourPlanes randomEdges(unsigned seed) {
  std::mt19937 random(seed);
  ColourPlanes source;
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < 100; ++y) {
      Level level = 0;
      for (int x = 0; x < 200; ++x) {
        if (random() % 4 == 0) level = static_cast<Level>(random());
        source.at(p, x, y) = level;
      }
    }
  return source;
}

TEST(OverdrivenFrames, MatchTheLiteralSequencePixelByPixel) {
  const ColourPlanes source = randomEdges(16);
  const LevelTable tables[] = {transitionTableFor({7, 8}), transitionTableFor({12, 11}),
                               tableOf([](int t, int c) { return (t + c) / 2; })};
  for (const LevelTable& table : tables) {
    for (int percent : {1, 35, 100, 400}) {
      const LevelTable drive = driveTableFor(percent);
      for (int speed : {1, 4, 7, 10}) {
        SCOPED_TRACE(testing::Message() << "overdrive " << percent << " speed " << speed);
        Rendering expected;
        literal::simulateMotion(source, table, speed, percent, expected.displayed,
                                expected.perceived);
        Rendering shared;
        SimulateMotion(source, table, speed, shared.displayed, shared.perceived, kFullDuty, &drive);
        ASSERT_EQ(shared.displayed, expected.displayed);
        ASSERT_EQ(shared.perceived, expected.perceived);
        Rendering alone;
        SimulateMotionOnOneThread(source, table, speed, alone.displayed, alone.perceived, kFullDuty,
                                  &drive);
        ASSERT_EQ(alone.displayed, expected.displayed);
      }
    }
  }
}

// At 0 % the controller drives every target itself: the panel without one, at every speed, also
// through a run of a setting, which then makes no drive table at all.
TEST(OverdrivenFrames, AtZeroAreThePanelWithoutOverdrive) {
  const ColourPlanes source = randomEdges(17);
  const LevelTable table = transitionTableFor({7, 8});
  const LevelTable off = driveTableFor(0);
  for (int speed = 1; speed <= 10; ++speed) {
    Rendering plain;
    SimulateMotion(source, table, speed, plain.displayed, plain.perceived);
    Rendering driven;
    SimulateMotion(source, table, speed, driven.displayed, driven.perceived, kFullDuty, &off);
    ASSERT_EQ(driven.displayed, plain.displayed) << speed;
    ASSERT_EQ(driven.perceived, plain.perceived) << speed;
  }
  EXPECT_FALSE(panelTablesFor({7, 8, 0}).drive);
  Rendering run;
  simulate(source, ModelSetting{{7, 8, 0}, {6}}, run);
  Rendering plain;
  SimulateMotion(source, table, 6, plain.displayed, plain.perceived);
  EXPECT_EQ(run.perceived, plain.perceived);
  EXPECT_THROW(simulate(source, ModelSetting{{7, 8, 401}, {6}}, run), std::invalid_argument);
}

}  // namespace
}  // namespace tftsim
