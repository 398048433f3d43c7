// The model over planes of any size against the literal port of its definition, and its limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/drive_table.h"
#include "core/motion_simulation.h"
#include "support/literal_model.h"
#include "support/window_run.h"

namespace tftsim {
namespace {

// Each level of all three planes takes one output of a Mersenne Twister seeded with the caller's
// number, cast to Level, so a given size and seed always give the same picture and a failing case
// can be rerun as it was.
PicturePlanes randomPicture(PlaneSize size, unsigned seed) {
  PicturePlanes planes(size);
  std::mt19937 random(seed);
  for (Level& level : planes.levels()) level = static_cast<Level>(random());
  return planes;
}

// One case of the table below. Speed must be 1..1000 and at most the width, as the ModelSpeeds
// cases show. Duty 100 is held and lower values are strobed. Overdrive 0 means no drive table is
// passed.
struct SizeCase {
  const char* name;
  PlaneSize size;
  int speed;
  double duty;
  int overdrive;
};

// Googletest appends this to the suite's name, so each case's name must be unique and made of
// letters, digits and underscores.
std::string nameOf(const testing::TestParamInfo<SizeCase>& info) { return info.param.name; }

class AnySize : public testing::TestWithParam<SizeCase> {};

// Small odd sizes at speeds that wrap the row once (1), exactly (W) and several times (13 over
// 7 or 5 columns is more than a row; over 37 it wraps within fifteen frames), held and strobed,
// with and without a controller in front of the panel.
TEST_P(AnySize, BothPassesMatchTheDefinitionPixelByPixel) {
  const SizeCase& c = GetParam();
  const PicturePlanes source = randomPicture(c.size, 7);
  const LevelTable table = transitionTableFor({7, 8});
  const LevelTable drive = driveTableFor(c.overdrive);
  // A drive table is passed only for a nonzero overdrive. The literal model takes the percentage
  // itself, so both sides treat 0 as driving the panel directly.
  const LevelTable* driveTable = c.overdrive != 0 ? &drive : nullptr;
  PicturePlanes expectedDisplayed, expectedPerceived;
  // The literal model takes the overdrive and duty before its output planes, in that order.
  literal::simulateMotion(source, table, c.speed, c.overdrive, c.duty, expectedDisplayed,
                          expectedPerceived);
  PicturePlanes displayed, perceived;
  // The model under test takes its outputs first, then the duty and the drive table.
  SimulateMotion(source, table, c.speed, displayed, perceived, c.duty, driveTable);
  EXPECT_TRUE(displayed == expectedDisplayed);
  EXPECT_TRUE(perceived == expectedPerceived);
  PicturePlanes oneDisplayed, onePerceived;
  // The single-threaded run must give the same bytes as the expected result, so however the
  // threaded run splits the picture, no pixel may change.
  SimulateMotionOnOneThread(source, table, c.speed, oneDisplayed, onePerceived, c.duty, driveTable);
  EXPECT_TRUE(oneDisplayed == expectedDisplayed);
  EXPECT_TRUE(onePerceived == expectedPerceived);
  // The first differing pixel, to read when the comparison fails.
  for (int p = 0; p < 3; ++p)
    for (int x = 0; x < c.size.width; ++x)
      for (int y = 0; y < c.size.height; ++y) {
        // ASSERT stops at the first mismatch, so the message names one place rather than every
        // pixel. The loops run plane, then column, then row, so "first" means the lowest plane,
        // then the lowest column. This loop only runs its course when the whole-plane checks above
        // have failed.
        ASSERT_EQ(displayed.at(p, x, y), expectedDisplayed.at(p, x, y))
            << "displayed plane " << p << " column " << x << " row " << y;
        ASSERT_EQ(perceived.at(p, x, y), expectedPerceived.at(p, x, y))
            << "perceived plane " << p << " column " << x << " row " << y;
      }
}

// Width 1 allows only speed 1, so the two single-pixel cases use it. FastestSpeed uses 1000, the
// highest speed accepted, on a width of 1009, so the speed stays within the width.
INSTANTIATE_TEST_SUITE_P(
    Sizes, AnySize,
    testing::Values(SizeCase{"OnePixel", {1, 1}, 1, 100, 0},
                    SizeCase{"OnePixelStrobed", {1, 1}, 1, 53.7, 100},
                    SizeCase{"SevenByThreeSpeedOne", {7, 3}, 1, 100, 0},
                    SizeCase{"SevenByThreeSpeedWidth", {7, 3}, 7, 100, 0},
                    SizeCase{"SevenByThreeSpeedWidthStrobed", {7, 3}, 7, 53.7, 0},
                    SizeCase{"SevenByThreeOverdriven", {7, 3}, 7, 100, 100},
                    SizeCase{"WideAndFlatSpeedOne", {201, 5}, 1, 100, 100},
                    SizeCase{"WideAndFlatSpeedThirteen", {201, 5}, 13, 100, 0},
                    SizeCase{"WideAndFlatSpeedThirteenStrobed", {201, 5}, 13, 37.5, 50},
                    SizeCase{"WideAndFlatSpeedWidth", {201, 5}, 201, 100, 0},
                    SizeCase{"WideAndFlatSpeedWidthStrobed", {201, 5}, 201, 53.7, 400},
                    SizeCase{"OddSpeedOne", {37, 23}, 1, 100, 0},
                    SizeCase{"OddSpeedThirteen", {37, 23}, 13, 100, 0},
                    SizeCase{"OddSpeedThirteenStrobed", {37, 23}, 13, 53.7, 0},
                    SizeCase{"OddSpeedThirteenOverdriven", {37, 23}, 13, 100, 100},
                    SizeCase{"OddSpeedWidth", {37, 23}, 37, 100, 200},
                    SizeCase{"OddSpeedWidthStrobed", {37, 23}, 37, 25, 0},
                    SizeCase{"OddBelowOneColumn", {37, 23}, 13, 5, 100},
                    SizeCase{"TallBandsAndRest", {11, 203}, 10, 100, 0},
                    SizeCase{"FastestSpeed", {1009, 9}, 1000, 100, 0},
                    SizeCase{"FastestSpeedStrobed", {1009, 9}, 1000, 53.7, 100}),
    nameOf);

// At the window's size the planes of any size give the fixed-size planes' bytes.
struct WindowCase {
  // No size is given: these cases always run at the window's fixed size.
  const char* name;
  int speed;
  double duty;
  int overdrive;
};

class AtTheWindowsSize : public testing::TestWithParam<WindowCase> {};

TEST_P(AtTheWindowsSize, GiveTheFixedSizeResultsByteForByte) {
  const WindowCase& c = GetParam();
  ColourPlanes fixedSource;
  std::mt19937 random(11);
  // The fixed-size planes are filled the same way as randomPicture, with their own seed.
  for (Level& level : fixedSource.levels) level = static_cast<Level>(random());
  const LevelTable table = transitionTableFor({9, 4});
  const LevelTable drive = driveTableFor(c.overdrive);
  const LevelTable* driveTable = c.overdrive != 0 ? &drive : nullptr;
  auto fixed = std::make_unique<Rendering>();
  SimulateMotion(fixedSource, table, c.speed, fixed->displayed, fixed->perceived, c.duty,
                 driveTable);
  PictureRendering any;
  // The planes of any size are built from the fixed ones, so both runs see the same bytes.
  // toColourPlanes converts back only at the window's size; a 3 x 2 plane is refused, as
  // RefuseBeforeAllocating shows.
  SimulateMotion(PicturePlanes(fixedSource), table, c.speed, any.displayed, any.perceived, c.duty,
                 driveTable);
  EXPECT_TRUE(any.displayed.toColourPlanes() == fixed->displayed);
  EXPECT_TRUE(any.perceived.toColourPlanes() == fixed->perceived);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, AtTheWindowsSize,
    testing::Values(WindowCase{"SpeedOne", 1, 100, 0}, WindowCase{"SpeedFour", 4, 100, 0},
                    WindowCase{"StartUpSpeed", 5, 100, 0}, WindowCase{"SpeedTen", 10, 100, 0},
                    WindowCase{"Strobed", 7, 53.7, 0}, WindowCase{"Overdriven", 5, 100, 100},
                    WindowCase{"OverdrivenAndStrobed", 9, 50, 250}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture of a few megapixels at the speed of the usual motion test, against the definition on
// rows at the edges of the bands and of the picture.
TEST(AnySize, ALargePictureMatchesTheDefinitionOnItsRows) {
  // The picture is 2003 x 1001, about two million pixels. The literal model is run only on the
  // listed rows through simulateRow, not on the whole picture.
  const PicturePlanes source = randomPicture({2003, 1001}, 3);
  const LevelTable table = transitionTableFor({7, 8});
  const LevelTable drive = driveTableFor(100);
  PictureRendering result;
  SimulateMotion(source, table, 16, result.displayed, result.perceived, 80, &drive);
  for (int p = 0; p < 3; ++p) {
    // Row 0 and row 1000 are the first and last rows. The other rows come in neighbouring pairs,
    // so each edge is checked from both sides.
    for (int y : {0, 7, 8, 255, 256, 500, 767, 768, 1000}) {
      const literal::Row row = literal::simulateRow(source, table, 16, 100, 80, p, y);
      for (int x = 0; x < source.width(); ++x) {
        ASSERT_EQ(result.displayed.at(p, x, y), row.displayed[x])
            << "displayed plane " << p << " column " << x << " row " << y;
        ASSERT_EQ(result.perceived.at(p, x, y), row.perceived[x])
            << "perceived plane " << p << " column " << x << " row " << y;
      }
    }
  }
}

// An empty problem text marks an allowed size. The test checks that the text and
// isPlaneSizeAllowed agree.
struct LimitCase {
  const char* name;
  std::int64_t width;
  std::int64_t height;
  const char* problem;  // empty: allowed
};

class PlaneLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(PlaneLimits, AreSaidInWords) {
  const LimitCase& c = GetParam();
  EXPECT_EQ(planeSizeProblem(c.width, c.height), c.problem);
  EXPECT_EQ(isPlaneSizeAllowed(c.width, c.height), std::string(c.problem).empty());
}

// Each side may be 1..16384, and their product may be at most 40,000,000. So 8000 x 5000 is
// allowed because it is exactly the limit, while 8001 x 5000 is 5000 pixels over.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PlaneLimits,
    testing::Values(LimitCase{"OnePixel", 1, 1, ""}, LimitCase{"LongestRow", 16384, 1, ""},
                    LimitCase{"LongestColumn", 1, 16384, ""}, LimitCase{"EightK", 7680, 4320, ""},
                    LimitCase{"AllThePixels", 8000, 5000, ""},
                    LimitCase{"NoColumns", 0, 100, "the width must be 1..16384, not 0"},
                    LimitCase{"NoRows", 200, 0, "the height must be 1..16384, not 0"},
                    LimitCase{"TooWide", 16385, 1, "the width must be 1..16384, not 16385"},
                    LimitCase{"TooTall", 1, 16385, "the height must be 1..16384, not 16385"},
                    LimitCase{
                        "OnePixelTooMany", 8001, 5000,
                        "8001 x 5000 is 40005000 pixels, over the 40,000,000 the model takes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlaneLimits, RefuseBeforeAllocating) {
  // At 16384 x 16384 each side is in range, but the product of 268,435,456 pixels is over the
  // limit. The constructor must therefore throw on the product alone.
  EXPECT_THROW(PicturePlanes(PlaneSize{16384, 16384}), std::invalid_argument);
  EXPECT_THROW(PicturePlanes(PlaneSize{0, 1}), std::invalid_argument);
  const PicturePlanes planes(PlaneSize{3, 2});
  // The count is 18, which is 3 planes x 3 columns x 2 rows.
  EXPECT_EQ(planes.count(), 18u);
  EXPECT_THROW(planes.toColourPlanes(), std::invalid_argument);
}

struct SpeedCase {
  const char* name;
  int width;
  int speed;
  const char* message;
};

class ModelSpeeds : public testing::TestWithParam<SpeedCase> {};

// Two entry points are checked. simulate reads the speed from a ModelSetting, and SimulateMotion
// takes an explicit table. The message is compared only for simulate.
TEST_P(ModelSpeeds, OutsideTheRangeOrPastTheWidthAreRefused) {
  const SpeedCase& c = GetParam();
  // PastTheFastest uses width 2000, so only the 1..1000 bound is broken and not the at-most-width
  // bound.
  const PicturePlanes source(PlaneSize{c.width, 2});
  ModelSetting setting;
  setting.motion.speed = c.speed;
  PictureRendering result;
  try {
    simulate(source, setting, result);
    FAIL() << "speed " << c.speed << " was taken";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), c.message);
  }
  EXPECT_THROW(SimulateMotion(source, transitionTableFor({7, 8}), c.speed, result.displayed,
                              result.perceived),
               std::invalid_argument);
  // The displayed plane must still be empty after both refusals.
  EXPECT_TRUE(result.displayed.empty()) << "nothing is allocated for a refused run";
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, ModelSpeeds,
    testing::Values(SpeedCase{"Zero", 50, 0, "the speed must be 1..1000, not 0"},
                    SpeedCase{"Negative", 50, -3, "the speed must be 1..1000, not -3"},
                    SpeedCase{"PastTheFastest", 2000, 1001, "the speed must be 1..1000, not 1001"},
                    SpeedCase{"PastTheWidth", 50, 51,
                              "the speed must be at most the picture's width, 50, not 51"},
                    SpeedCase{"OnePixelAtSpeedTwo", 1, 2,
                              "the speed must be at most the picture's width, 1, not 2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnySize, EmptyPlanesAreRefused) {
  PictureRendering result;
  EXPECT_THROW(simulate(PicturePlanes(), ModelSetting{}, result), std::invalid_argument);
}

TEST(AnySize, ProgressCountsEveryChunkUpToTheLastOnTheCallingThread) {
  const PicturePlanes source = randomPicture({300, 500}, 5);
  const LevelTable table = transitionTableFor({7, 8});
  PictureRendering result;
  std::vector<int> done;
  int total = 0;
  const std::thread::id caller = std::this_thread::get_id();
  // kFullDuty and a null drive table give a held, undriven run. Only the progress callback is
  // under test.
  SimulateMotion(source, table, 16, result.displayed, result.perceived, kFullDuty, nullptr,
                 [&](int finished, int of) {
                   // The callback runs on the caller's thread, even though the chunks may be
                   // computed on helper threads.
                   EXPECT_EQ(std::this_thread::get_id(), caller);
                   done.push_back(finished);
                   total = of;
                 });
  ASSERT_FALSE(done.empty());
  // is_sorted lets equal neighbours through, so the counts only need to be non-decreasing.
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  EXPECT_EQ(done.back(), total);  // however many chunks the helpers took, it ends at the whole
  // A 300 x 500 picture has to be split into more than one chunk for this check to hold.
  EXPECT_GT(total, 1);
}

}  // namespace
}  // namespace tftsim
