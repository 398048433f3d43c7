// The overdrive controller's drive table, worked out by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/drive_levels.h"
#include "core/drive_table.h"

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

// The first frame's composed table against its definition entry by entry, the drive worked out
// by driveLevel: a pixel that shows s, driven towards t, its previous target s.
TEST(FirstFrameTable, IsTheTransitionOfTheDriveFromTheShownLevel) {
  LevelTable transition;
  for (std::size_t i = 0; i < LevelTable::kSize; ++i) {
    transition.entries[i] = static_cast<Level>((i * 2654435761u) >> 13);
  }
  for (const int percent : {0, 1, 100, 400}) {
    SCOPED_TRACE(percent);
    const LevelTable composed = firstFrameTableFor(transition, driveTableFor(percent));
    int wrong = 0;
    for (int t = 0; t <= 255; ++t) {
      for (int s = 0; s <= 255; ++s) {
        wrong += composed.at(t, s) != transition.at(driveLevel(percent, t, s), s);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The drives computed in vector registers are the table's at every overdrive and pair of levels:
// each target against all 256 previous levels in one call, and calls of counts that leave a
// remainder after the vectors, and with the targets as their own previous levels.
TEST(ComputedDriveLevels, AreTheDriveTablesAtEveryOverdriveAndPair) {
  std::vector<Level> targets(LevelTable::kSize), previous(LevelTable::kSize);
  for (std::size_t i = 0; i < LevelTable::kSize; ++i) {
    targets[i] = static_cast<Level>(i / 256);
    previous[i] = static_cast<Level>(i % 256);
  }
  std::vector<Level> drives(LevelTable::kSize);
  for (int percent = 0; percent <= 400; ++percent) {
    SCOPED_TRACE(percent);
    computeDriveLevels(percent, targets.data(), previous.data(), drives.data(),
                       static_cast<int>(LevelTable::kSize));
    const LevelTable table = driveTableFor(percent);
    ASSERT_TRUE(std::equal(drives.begin(), drives.end(), table.entries.begin()));
  }
  const LevelTable table = driveTableFor(137);
  for (const int count : {1, 7, 100, 255}) {
    SCOPED_TRACE(count);
    std::vector<Level> some(static_cast<std::size_t>(count) + 1, 99);
    computeDriveLevels(137, targets.data() + 300, previous.data() + 300, some.data(), count);
    for (int i = 0; i < count; ++i) ASSERT_EQ(some[i], table.entries[300 + i]);
    EXPECT_EQ(some.back(), 99);  // nothing past the count
    computeDriveLevels(137, previous.data(), previous.data(), some.data(), count);
    for (int i = 0; i < count; ++i) ASSERT_EQ(some[i], previous[i]);
  }
}

}  // namespace
}  // namespace tftsim
