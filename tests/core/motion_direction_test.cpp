// Motion left, down and up against their definitions: the right-moving run of the picture
// mirrored or with rows and columns exchanged, turned back.

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

#include "core/drive_table.h"
#include "core/engine.h"
#include "core/motion_simulation.h"
#include "support/literal_model.h"

namespace tftsim {
namespace {

// Every level of every plane comes from a Mersenne Twister seeded with seed, so each case sees the
// same picture on every run. Each 32-bit draw is narrowed to a Level by the cast.
PicturePlanes randomPicture(PlaneSize size, unsigned seed) {
  PicturePlanes planes(size);
  std::mt19937 random(seed);
  for (Level& level : planes.levels()) level = static_cast<Level>(random());
  return planes;
}

// One run of a direction kernel. size is width then height, so a left move runs along the first
// number and a down or up move along the second. duty is the percent of each refresh that is lit,
// and overdrive is a percent.
struct DirectionCase {
  const char* name;
  Direction direction;
  PlaneSize size;
  int speed;
  double duty;
  int overdrive;
};

class EveryDirection : public testing::TestWithParam<DirectionCase> {};

// Odd sizes, wider than high and higher than wide, so that a row and a column differ; speeds that
// wrap once (1), exactly (the side the picture moves along) and within the fifteen frames (13 over
// 23 or 37); held, strobed and below one column, with and without overdrive.
TEST_P(EveryDirection, IsTheRightMovingRunOfThePictureTurnedAndTurnedBack) {
  const DirectionCase& c = GetParam();
  const PicturePlanes source = randomPicture(c.size, 5);
  const LevelTable table = transitionTableFor({6, 9});
  const LevelTable drive = driveTableFor(c.overdrive);
  // A zero overdrive passes no drive table to the kernel, while the literal model still receives
  // the percent 0, so both paths without overdrive are compared.
  const LevelTable* driveTable = c.overdrive != 0 ? &drive : nullptr;
  PicturePlanes expectedDisplayed, expectedPerceived;
  literal::simulateMotion(c.direction, source, table, c.speed, c.overdrive, c.duty,
                          expectedDisplayed, expectedPerceived);
  // The same case runs on one thread and on four, so splitting the work among threads must not
  // change any pixel.
  for (const int threads : {1, 4}) {
    PicturePlanes displayed(c.size), perceived(c.size);
    SimulateMotionInDirection(c.direction, source, table, c.speed, displayed, perceived, c.duty,
                              driveTable, {}, threads);
    // Planes are compared pixel by pixel rather than whole, so the first difference is reported
    // with its thread count, plane, column and row.
    for (int p = 0; p < 3; ++p)
      for (int x = 0; x < c.size.width; ++x)
        for (int y = 0; y < c.size.height; ++y) {
          ASSERT_EQ(displayed.at(p, x, y), expectedDisplayed.at(p, x, y))
              << threads << " threads, displayed plane " << p << " column " << x << " row " << y;
          ASSERT_EQ(perceived.at(p, x, y), expectedPerceived.at(p, x, y))
              << threads << " threads, perceived plane " << p << " column " << x << " row " << y;
        }
  }
}

// Short names keep the case table below readable.
constexpr Direction kLeft = Direction::Left;
constexpr Direction kDown = Direction::Down;
constexpr Direction kUp = Direction::Up;

// Worked case: LeftBelowOneColumn lights 5 % of each refresh at speed 13, so the eye covers 13 * 5
// / 100 = 0.65 of a column. DownRowsOfRest moves 10 rows per frame along a height of 203, which 10
// does not divide. The {1, 1} cases wrap on a single pixel.
INSTANTIATE_TEST_SUITE_P(
    Directions, EveryDirection,
    testing::Values(DirectionCase{"LeftOnePixel", kLeft, {1, 1}, 1, 100, 0},
                    DirectionCase{"LeftSpeedOne", kLeft, {37, 23}, 1, 100, 0},
                    DirectionCase{"LeftWrapsInTheFrames", kLeft, {37, 23}, 13, 100, 0},
                    DirectionCase{"LeftStrobedOverdriven", kLeft, {37, 23}, 13, 53.7, 100},
                    DirectionCase{"LeftSpeedWidth", kLeft, {37, 23}, 37, 100, 200},
                    DirectionCase{"LeftFasterThanHigh", kLeft, {201, 5}, 150, 100, 0},
                    DirectionCase{"LeftWideWindow", kLeft, {201, 5}, 13, 100, 0},
                    DirectionCase{"LeftBelowOneColumn", kLeft, {37, 23}, 13, 5, 100},
                    DirectionCase{"DownOnePixel", kDown, {1, 1}, 1, 53.7, 100},
                    DirectionCase{"DownSpeedOne", kDown, {23, 37}, 1, 100, 0},
                    DirectionCase{"DownWrapsInTheFrames", kDown, {23, 37}, 13, 100, 0},
                    DirectionCase{"DownStrobed", kDown, {23, 37}, 13, 53.7, 0},
                    DirectionCase{"DownOverdriven", kDown, {23, 37}, 13, 100, 100},
                    DirectionCase{"DownSpeedHeight", kDown, {23, 37}, 37, 25, 400},
                    DirectionCase{"DownFasterThanWide", kDown, {5, 201}, 150, 100, 0},
                    DirectionCase{"DownRowsOfRest", kDown, {3, 203}, 10, 100, 50},
                    DirectionCase{"DownBelowOneRow", kDown, {23, 37}, 13, 5, 0},
                    DirectionCase{"DownManyColumnChunks", kDown, {131, 9}, 9, 100, 0},
                    DirectionCase{"UpOnePixel", kUp, {1, 1}, 1, 100, 0},
                    DirectionCase{"UpSpeedOne", kUp, {23, 37}, 1, 100, 100},
                    DirectionCase{"UpWrapsInTheFrames", kUp, {23, 37}, 13, 100, 0},
                    DirectionCase{"UpStrobedOverdriven", kUp, {23, 37}, 13, 37.5, 50},
                    DirectionCase{"UpSpeedHeight", kUp, {23, 37}, 37, 100, 0},
                    DirectionCase{"UpFasterThanWide", kUp, {5, 201}, 201, 53.7, 0},
                    DirectionCase{"UpAtTheWindowsSize", kUp, {200, 100}, 5, 100, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The engine runs a setting's direction, the window's size included, where the fixed-size kernels
// move only right.
TEST(EveryDirection, TheEngineRunsTheSettingsDirection) {
  // A picture of the window's size, 200 by 100, with a fixed seed, is shared by all four
  // directions.
  const PicturePlanes source = randomPicture({200, 100}, 9);
  for (const Direction direction : {Direction::Right, kLeft, kDown, kUp}) {
    ModelSetting setting;
    setting.motion.direction = direction;
    // Overdrive 60 goes on the setting and, as the number 60, to the literal model. The literal
    // model also gets the setting's own speed and a duty of 100.
    setting.panel.overdrivePercent = 60;
    PicturePlanes expectedDisplayed, expectedPerceived;
    literal::simulateMotion(direction, source, transitionTableFor(setting.panel),
                            setting.motion.speed, 60, 100, expectedDisplayed, expectedPerceived);
    PictureRendering result;
    modelEngine().run(source, setting, result);
    EXPECT_TRUE(result.displayed == expectedDisplayed) << directionName(direction);
    EXPECT_TRUE(result.perceived == expectedPerceived) << directionName(direction);
  }
}

struct RefusedCase {
  const char* name;
  Direction direction;
  PlaneSize size;
  int speed;
  // An empty message marks a speed that must be accepted.
  const char* message;  // empty: taken
};

class DirectionSpeeds : public testing::TestWithParam<RefusedCase> {};

TEST_P(DirectionSpeeds, AreAtMostTheSideThePictureMovesAlong) {
  const RefusedCase& c = GetParam();
  const PicturePlanes source(c.size);
  ModelSetting setting;
  setting.motion.speed = c.speed;
  setting.motion.direction = c.direction;
  PictureRendering result;
  // For an accepted speed the engine must not throw, and nothing further is checked.
  if (std::string(c.message).empty()) {
    EXPECT_NO_THROW(modelEngine().run(source, setting, result));
    return;
  }
  // A refused speed must raise std::invalid_argument with exactly the given text. Reaching FAIL
  // means the engine took the speed.
  try {
    modelEngine().run(source, setting, result);
    FAIL() << "speed " << c.speed << " was taken";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), c.message);
  }
  // The direction kernel, called with its defaults, must refuse the same speed on its own as well.
  PicturePlanes displayed(c.size), perceived(c.size);
  EXPECT_THROW(SimulateMotionInDirection(c.direction, source, transitionTableFor({7, 8}), c.speed,
                                         displayed, perceived),
               std::invalid_argument);
}

// The bound is the side along the motion: down at height 20 refuses 21, yet accepts 20 on a
// picture only 10 wide. Left at width 50 accepts 50 though the height is 20. Past 1000, the range
// message wins even where the height allows the speed. The left message names no direction.
INSTANTIATE_TEST_SUITE_P(
    Speeds, DirectionSpeeds,
    testing::Values(
        RefusedCase{"DownPastTheHeight",
                    kDown,
                    {50, 20},
                    21,
                    "the speed must be at most the picture's height, 20, when it moves down, not "
                    "21"},
        RefusedCase{"UpPastTheHeight",
                    kUp,
                    {50, 20},
                    40,
                    "the speed must be at most the picture's height, 20, when it moves up, not 40"},
        RefusedCase{
            "DownPastTheFastest", kDown, {50, 2000}, 1001, "the speed must be 1..1000, not 1001"},
        RefusedCase{"DownPastTheWidthButNotTheHeight", kDown, {10, 20}, 20, ""},
        RefusedCase{"LeftPastTheWidth",
                    kLeft,
                    {20, 50},
                    21,
                    "the speed must be at most the picture's width, 20, not 21"},
        RefusedCase{"LeftPastTheHeightButNotTheWidth", kLeft, {50, 20}, 50, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tftsim
