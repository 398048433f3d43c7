/*
 * Tests the right-moving motion simulation on colour planes of 200 columns by 100 rows. A source
 * picture moves right by speed columns per frame through a transition table, giving displayed
 * planes and perceived planes; the perceived level is the root mean square of the levels the eye
 * passes. Hand-built tables that are instant, frozen or halfway give results worked by hand, and
 * random pictures are compared pixel by pixel with the literal model, on the shared run and on one
 * thread. Later tests add a backlight duty that shortens the eye's window, a drive table for
 * overdrive, the run on program-wide state, and the refusal of bad speeds and duties.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>

#include "core/drive_table.h"
#include "core/motion_simulation.h"
#include "support/literal_model.h"
#include "support/window_run.h"

namespace tftsim {
namespace {

// Fills all 256 by 256 entries, indexed target first and current level second, and narrows each
// result of entry to a Level.
LevelTable tableOf(int (*entry)(int target, int current)) {
  LevelTable table;
  for (int t = 0; t < 256; ++t)
    for (int c = 0; c < 256; ++c) table.at(t, c) = static_cast<Level>(entry(t, c));
  return table;
}
// kInstant reaches the target in one frame and kFrozen never leaves the current level. kHalfway
// moves half way, rounding down, so 255 from 0 gives 127 and 1 toward 0 gives 0.
const LevelTable kInstant = tableOf([](int t, int) { return t; });
const LevelTable kFrozen = tableOf([](int, int c) { return c; });
const LevelTable kHalfway = tableOf([](int t, int c) { return (t + c) / 2; });

// The transition table measured at sliders 7 and 8.
LevelTable startUpTable() { return transitionTableFor({7, 8}); }

// A picture that is the same in every row and plane, its columns given by a function.
template <typename ColumnLevel>
ColourPlanes pictureOf(ColumnLevel columnLevel) {
  ColourPlanes planes;
  for (int p = 0; p < 3; ++p)
    for (int x = 0; x < 200; ++x)
      for (int y = 0; y < 100; ++y) planes.at(p, x, y) = static_cast<Level>(columnLevel(x));
  return planes;
}

// The map is taken by value, so the lambda, which captures it by reference, may use the non-const
// operator[] on it.
ColourPlanes levelAt(std::map<int, int> columns) {
  return pictureOf([&](int x) { return columns.contains(x) ? columns[x] : 0; });
}

struct Result {
  ColourPlanes displayed;
  ColourPlanes perceived;
};

Result simulate(const ColourPlanes& source, const LevelTable& table, int speed) {
  Result result;
  SimulateMotion(source, table, speed, result.displayed, result.perceived);
  return result;
}

// Every row and plane of the planes holds the given row, and it is 0 outside the given columns.
void expectRow(const ColourPlanes& planes, std::map<int, int> columns) {
  for (int p = 0; p < 3; ++p)
    for (int x = 0; x < 200; ++x)
      for (int y = 0; y < 100; ++y) {
        const int expected = columns.contains(x) ? columns[x] : 0;
        ASSERT_EQ(planes.at(p, x, y), expected) << "plane " << p << " column " << x << " row " << y;
      }
}

// Every column holds the same level, so each transition starts and ends at that level. Displayed
// and perceived must both equal the picture, from black to white and at speeds 1 to 10.
TEST(SimulateMotion, UniformPictureStaysUniform) {
  const auto table = startUpTable();
  for (const int level : {0, 17, 31, 128, 255}) {
    for (int speed = 1; speed <= 10; ++speed) {
      const auto result = simulate(pictureOf([&](int) { return level; }), table, speed);
      const auto uniform = pictureOf([&](int) { return level; });
      ASSERT_EQ(result.displayed, uniform) << level << " at speed " << speed;
      ASSERT_EQ(result.perceived, uniform) << level << " at speed " << speed;
    }
  }
}

// The frozen table never moves the panel, so every column keeps the level it began at, which here
// is the source's level at column 199.
TEST(SimulateMotion, FrozenTableShowsTheStartLevelEverywhere) {
  const auto result = simulate(pictureOf([](int x) { return x; }), kFrozen, 7);
  EXPECT_EQ(result.displayed, pictureOf([](int) { return 199; }));
}

// With kInstant the displayed planes are the source itself at every speed. At speed 1 the eye's
// window is a single column, so even the measured table gives perceived equal to displayed.
TEST(SimulateMotion, InstantTableShowsTheSourceAndSpeedOneIntegratesNothing) {
  std::mt19937 random(3);
  ColourPlanes source;
  for (auto& level : source.levels) level = static_cast<Level>(random());
  const auto table = startUpTable();
  for (int speed = 1; speed <= 10; ++speed) {
    EXPECT_EQ(simulate(source, kInstant, speed).displayed, source) << speed;
  }
  const auto result = simulate(source, table, 1);
  EXPECT_EQ(result.perceived, result.displayed);
}

struct IntegrationCase {
  const char* name;
  std::map<int, int> source;
  int speed;
  std::map<int, int> perceived;
};

// One column of 255 at speed 4 is seen by columns 7 to 10, whose windows of four columns include
// column 10. Each sees sqrt(65025 / 4) = 127.5, which rounds to the even 128. At speed 5:
// sqrt(65025 / 5) = 114.04.
TEST(SimulateMotion, RootMeanSquareRoundsHalvesToEven) {
  // Level 5 at speed 4 gives sqrt(25 / 4) = 2.5, rounded to 2. Level 3 gives 1.5, rounded to 2.
  // Two columns of 1 at speed 8 give at most sqrt(2 / 8) = 0.5, rounded to 0, so every column
  // stays 0.
  const IntegrationCase cases[] = {
      {"127.5 gives 128", {{10, 255}}, 4, {{7, 128}, {8, 128}, {9, 128}, {10, 128}}},
      {"speed 5", {{10, 255}}, 5, {{6, 114}, {7, 114}, {8, 114}, {9, 114}, {10, 114}}},
      {"2.5 gives 2", {{10, 5}}, 4, {{7, 2}, {8, 2}, {9, 2}, {10, 2}}},
      {"1.5 gives 2", {{10, 3}}, 4, {{7, 2}, {8, 2}, {9, 2}, {10, 2}}},
      {"0.5 gives 0", {{10, 1}, {11, 1}}, 8, {}},
      {"wraps at the right edge", {{1, 255}}, 4, {{198, 128}, {199, 128}, {0, 128}, {1, 128}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectRow(simulate(levelAt(c.source), kInstant, c.speed).perceived, c.perceived);
  }
}

struct TrailCase {
  const char* name;
  std::map<int, int> source;
  int speed;
  std::map<int, int> displayed;
};

// kHalfway leaves 127 where the bright column lands. Each column it has moved past halves again
// every frame, 63, 31 and on to 1, one step of speed columns to the left. At speed 10 from column
// 5 the trail wraps to 5 - 10 + 200 = 195.
TEST(SimulateMotion, HalfwayPanelLeavesATrail) {
  const TrailCase cases[] = {
      {"speed 1",
       {{100, 255}},
       1,
       {{100, 127}, {99, 63}, {98, 31}, {97, 15}, {96, 7}, {95, 3}, {94, 1}}},
      {"speed 2",
       {{100, 255}},
       2,
       {{100, 127}, {98, 63}, {96, 31}, {94, 15}, {92, 7}, {90, 3}, {88, 1}}},
      {"wraps in the frames",
       {{5, 255}},
       10,
       {{5, 127}, {195, 63}, {185, 31}, {175, 15}, {165, 7}, {155, 3}, {145, 1}}},
      {"starts from column 199",
       {{199, 255}},
       1,
       {{199, 127}, {198, 63}, {197, 31}, {196, 15}, {195, 7}, {194, 3}, {193, 1}, {192, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectRow(simulate(levelAt(c.source), kHalfway, c.speed).displayed, c.displayed);
  }
  expectRow(simulate(levelAt({{100, 255}}), kHalfway, 1).perceived,
            {{100, 127}, {99, 63}, {98, 31}, {97, 15}, {96, 7}, {95, 3}, {94, 1}});
  // At speed 2 each column sees itself and its right neighbour. Column 100 sees 127 and 0:
  // sqrt(16129 / 2) = 89.8, which gives 90. Column 99 sees 0 and 127, also 90. Column 98 sees 63
  // and 0, giving sqrt(3969 / 2) = 44.5, which gives 45.
  expectRow(simulate(levelAt({{100, 255}}), kHalfway, 2).perceived, {{100, 90},
                                                                     {99, 90},
                                                                     {98, 45},
                                                                     {97, 45},
                                                                     {96, 22},
                                                                     {95, 22},
                                                                     {94, 11},
                                                                     {93, 11},
                                                                     {92, 5},
                                                                     {91, 5},
                                                                     {90, 2},
                                                                     {89, 2},
                                                                     {88, 1},
                                                                     {87, 1}});
}

TEST(SimulateMotion, BlackAndWhiteHalvesAtTheStartUpSettings) {
  const auto result =
      simulate(pictureOf([](int x) { return x < 100 ? 0 : 255; }), startUpTable(), 5);
  // Each band is a first column and the level of that column and the four after it. Columns 100 to
  // 169 stay white, and every other column is black.
  std::map<int, int> displayed;
  const std::pair<int, int> bands[] = {{85, 1},    {90, 5},    {95, 34},   {170, 254}, {175, 253},
                                       {180, 248}, {185, 235}, {190, 196}, {195, 77}};
  for (const auto& [first, level] : bands)
    for (int x = first; x < first + 5; ++x) displayed[x] = level;
  for (int x = 100; x < 170; ++x) displayed[x] = 255;
  expectRow(result.displayed, displayed);

  const int perceived[] = {34, 118, 163, 199, 229};
  for (int x = 95; x < 100; ++x) EXPECT_EQ(result.perceived.at(0, x, 0), perceived[x - 95]) << x;
  // Column 167 sees columns 167 to 171, three at 255 and two at 254: sqrt((3 * 65025 + 2 * 64516)
  // / 5) = 254.6, which gives 255. Column 168 already gives 254.
  for (int x = 100; x < 168; ++x) ASSERT_EQ(result.perceived.at(2, x, 99), 255) << x;
}

// In each row a column starts a new level with chance one in four. About a third of the new levels
// are below 40, so dark levels are well represented.
TEST(SimulateMotion, MatchesTheLiteralSimulationAtEverySpeed) {
  std::mt19937 random(11);
  ColourPlanes source;
  // Runs of equal levels as well as noise, so edges, plateaus and dark levels all occur.
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < 100; ++y) {
      Level level = 0;
      for (int x = 0; x < 200; ++x) {
        if (random() % 4 == 0)
          level = static_cast<Level>(random() % 3 == 0 ? random() % 40 : random());
        source.at(p, x, y) = level;
      }
    }
  // Four slider pairs give four measured tables, each run at speeds 1 to 10.
  for (const auto& [gray, black] : {std::pair{7, 8}, {12, 11}, {3, 2}, {9, 5}}) {
    const LevelTable table = transitionTableFor({gray, black});
    for (int speed = 1; speed <= 10; ++speed) {
      SCOPED_TRACE(testing::Message() << "sliders " << gray << ", " << black << " speed " << speed);
      Result expected;
      literal::simulateMotion(source, table, speed, expected.displayed, expected.perceived);
      const auto result = simulate(source, table, speed);
      ASSERT_EQ(result.displayed, expected.displayed);
      ASSERT_EQ(result.perceived, expected.perceived);
      // The halves of the two threads meet at columns 100 and 0; one thread alone must agree.
      Result alone;
      // The one-thread kernel must give the same planes as the literal model.
      SimulateMotionOnOneThread(source, table, speed, alone.displayed, alone.perceived);
      ASSERT_EQ(alone.displayed, expected.displayed);
      ASSERT_EQ(alone.perceived, expected.perceived);
    }
  }
}

// The argument-free run reads the program-wide source, table and speed. Column 7 at speed 4 sees
// column 10's 255 and gives 128. The saved simulation state is put back for later tests.
TEST(SimulateMotion, ProgramWideRunUsesTheProgramWideState) {
  const auto savedState = SimulationState;
  SourcePlanes = levelAt({{10, 255}});
  TransitionTable = kInstant;
  SimulationState.Speed = 4;
  SimulateMotion();
  EXPECT_EQ(DisplayedPlanes, SourcePlanes);
  EXPECT_EQ(PerceivedPlanes.at(1, 7, 50), 128);
  SimulationState = savedState;
}

}  // namespace
}  // namespace tftsim

namespace tftsim {
namespace {

// Speeds of 0, -1 and 201 must throw std::invalid_argument; 201 is one past the width of 200.
TEST(SimulateMotion, RejectsASpeedOutsideTheModelsRangeAtTheWindowsWidth) {
  ColourPlanes source, displayed, perceived;
  for (const int speed : {0, -1, 201}) {
    EXPECT_THROW(SimulateMotion(source, LevelTable{}, speed, displayed, perceived),
                 std::invalid_argument)
        << speed;
  }
}

}  // namespace
}  // namespace tftsim

namespace tftsim {
namespace {

// The backlight lit for part of each refresh: the eye integrates over speed * duty / 100 columns.

ColourPlanes randomPicture(unsigned seed) {
  // The same fill as the direction tests, over every level of the planes.
  std::mt19937 random(seed);
  ColourPlanes planes;
  for (auto& level : planes.levels) level = static_cast<Level>(random());
  return planes;
}

// Runs only the eye's integration, with a duty, on planes given as displayed, without the panel's
// transitions.
ColourPlanes perceivedAt(const ColourPlanes& displayed, int speed, double duty) {
  ColourPlanes perceived;
  IntegrateMotion(displayed, speed, duty, perceived);
  return perceived;
}

// Worked by hand on one bright column of 255 (its square 65025), every other column 0. With w
// columns, m = floor(w) whole and a share f of the next, the column itself and the m - 1 to its
// left see the whole square; the one m columns to its left sees the share f of it.
struct DutyCase {
  const char* name;
  int speed;
  double duty;
  std::map<int, int> perceived;  // by column; 0 elsewhere
  // Lets GoogleTest print a failing case by its name rather than by its bytes.
  friend void PrintTo(const DutyCase& c, std::ostream* out) { *out << c.name; }
};

class DutyByHand : public testing::TestWithParam<DutyCase> {};

TEST_P(DutyByHand, OneBrightColumn) {
  const ColourPlanes displayed = levelAt({{10, 255}});
  expectRow(perceivedAt(displayed, GetParam().speed, GetParam().duty), GetParam().perceived);
}

INSTANTIATE_TEST_SUITE_P(
    InstantTable, DutyByHand,
    testing::Values(
        // w = 2, f = 0: the root of half the square, 180.31, in two columns.
        DutyCase{"Speed4Half", 4, 50, {{9, 180}, {10, 180}}},
        // w = 2.5: 255 / sqrt(2.5) = 161.27 twice, then sqrt(0.5 * 65025 / 2.5) = 114.04.
        DutyCase{"Speed5Half", 5, 50, {{8, 114}, {9, 161}, {10, 161}}},
        DutyCase{"Speed10Quarter", 10, 25, {{8, 114}, {9, 161}, {10, 161}}},
        // w = 1.5: 255 / sqrt(1.5) = 208.21, then sqrt(0.5 * 65025 / 1.5) = 147.22.
        DutyCase{"Speed3Half", 3, 50, {{9, 147}, {10, 208}}},
        // Speed 4 at 30 %: w = 1.2, f = 0.2: 255 / sqrt(1.2) = 232.79, then
        // sqrt(0.2 * 65025 / 1.2) = 104.10.
        DutyCase{"Speed4ThirtyPercent", 4, 30, {{9, 104}, {10, 233}}},
        // Below one column (w = 0.8) the eye sees the displayed level itself.
        DutyCase{"BelowOneColumn", 4, 20, {{10, 255}}},
        // Speed 4 at 100 %: 127.5 goes to the even neighbour, as in the model.
        DutyCase{"FullDutyHalvesToEven", 4, 100, {{7, 128}, {8, 128}, {9, 128}, {10, 128}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The duties give fractional windows. Speed 7 at 33.3 % covers 2.331 columns, and speed 6 at 1 %
// covers 0.06 columns, below one.
TEST(IntegrateMotionWithDuty, AnyDutyMatchesTheDefinitionPixelByPixel) {
  const ColourPlanes displayed = randomPicture(11);
  for (const auto& [speed, duty] : std::initializer_list<std::pair<int, double>>{
           {5, 50}, {7, 33.3}, {10, 12.5}, {3, 99.9}, {9, 61.7}, {2, 40}, {8, 50}, {6, 1}}) {
    ColourPlanes expected;
    literal::integrateMotion(displayed, speed, duty, expected);
    ASSERT_EQ(perceivedAt(displayed, speed, duty), expected) << speed << " at " << duty << " %";
  }
}

TEST(IntegrateMotionWithDuty, SharedOverBothThreadsMatchesTheDefinition) {
  // The simulation integrates in chunks of columns on two threads, which start and end the
  // integration's windows elsewhere than one pass over the whole row does.
  const ColourPlanes source = randomPicture(12);
  // The source goes through the measured panel first, and the literal integration then runs on the
  // displayed planes that result.
  for (const auto& [speed, duty] :
       std::initializer_list<std::pair<int, double>>{{5, 53.7}, {9, 61.7}, {10, 12.5}}) {
    ColourPlanes displayed, perceived, expected;
    SimulateMotion(source, startUpTable(), speed, displayed, perceived, duty);
    literal::integrateMotion(displayed, speed, duty, expected);
    ASSERT_EQ(perceived, expected) << speed << " at " << duty << " %";
  }
}

TEST(IntegrateMotionWithDuty, RejectsADutyOutsideItsRange) {
  ColourPlanes source, displayed, perceived;
  // NaN is included because it compares false with any bound.
  for (const double duty : {0.0, -5.0, 100.5, std::nan("")}) {
    EXPECT_THROW(SimulateMotion(source, LevelTable{}, 5, displayed, perceived, duty),
                 std::invalid_argument)
        << duty;
  }
}

// On an instant panel the last frame's drive is what shows: OD[S(x)][S(x + speed)].
TEST(OverdrivenFrames, AnInstantPanelShowsTheLastFramesDrive) {
  // The drive at 100 % moves the level by the whole step of 50. Column 99 goes from 150 to its
  // target 100 and is driven to 50; column 100 goes from 100 to 150 and is driven to 200.
  const LevelTable instant = tableOf([](int t, int) { return t; });
  const LevelTable drive = driveTableFor(100);
  const ColourPlanes source = pictureOf([](int x) { return x == 100 ? 150 : 100; });
  Result result;
  SimulateMotion(source, instant, 1, result.displayed, result.perceived, kFullDuty, &drive);
  for (int x = 0; x < 200; ++x) {
    // Ahead of the bright column the drive undershoots, on it it overshoots: a corona.
    const int expected = x == 99 ? 50 : x == 100 ? 200 : 100;
    ASSERT_EQ(result.displayed.at(1, x, 42), expected) << x;
  }
}

// Plateaus of random length: each column starts a new random level with chance one in four.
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
  // Three tables, four overdrive percents and four speeds. The literal model takes the percent and
  // the kernels take its drive table; the one-thread run is checked only on its displayed planes.
  for (const LevelTable& table : tables) {
    for (int percent : {1, 35, 100, 400}) {
      const LevelTable drive = driveTableFor(percent);
      for (int speed : {1, 4, 7, 10}) {
        SCOPED_TRACE(testing::Message() << "overdrive " << percent << " speed " << speed);
        Result expected;
        literal::simulateMotion(source, table, speed, percent, expected.displayed,
                                expected.perceived);
        Result shared;
        SimulateMotion(source, table, speed, shared.displayed, shared.perceived, kFullDuty, &drive);
        ASSERT_EQ(shared.displayed, expected.displayed);
        ASSERT_EQ(shared.perceived, expected.perceived);
        Result alone;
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
    Result plain;
    SimulateMotion(source, table, speed, plain.displayed, plain.perceived);
    Result driven;
    SimulateMotion(source, table, speed, driven.displayed, driven.perceived, kFullDuty, &off);
    ASSERT_EQ(driven.displayed, plain.displayed) << speed;
    ASSERT_EQ(driven.perceived, plain.perceived) << speed;
  }
  // An overdrive of 0 in the setting yields no drive table at all.
  EXPECT_FALSE(modelEngine().tablesFor({7, 8, 0}).drive);
  Rendering run;
  // The setting is sliders 7 and 8 with overdrive 0, moving at speed 6.
  simulate(source, ModelSetting{{7, 8, 0}, {6}}, run);
  Result plain;
  SimulateMotion(source, table, 6, plain.displayed, plain.perceived);
  EXPECT_EQ(run.perceived, plain.perceived);
  // An overdrive of 401 % must be refused with std::invalid_argument.
  EXPECT_THROW(simulate(source, ModelSetting{{7, 8, 401}, {6}}, run), std::invalid_argument);
}

}  // namespace
}  // namespace tftsim
