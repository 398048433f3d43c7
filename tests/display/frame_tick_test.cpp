// The frame tick on the back surface, driven by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "core/simulation_state.h"
#include "display/display_state.h"
#include "display_fixture.h"

namespace tftsim::test {
namespace {

using Positions = std::array<std::int32_t, 5>;

// The default speed is 5, so the middle row is shifted by 5 div 2 = 2. The top row's copies are
// drawn at their starting positions, and only afterwards does each position advance by 5. Exactly
// one frame is presented.
TEST_F(DisplayTest, FirstTickDrawsAllThreeRowsAndMovesTheTopRow) {
  display_->tick();
  ExpectedFrame expected;
  expectStaticRows(expected, 2, true);
  for (int x : {-200, 0, 200, 400, 600}) expected.copy(source(), x, 0);
  EXPECT_TRUE(expected.matches(back()));
  EXPECT_EQ(DisplayState.CopyPositions, (Positions{-195, 5, 205, 405, 605}));
  EXPECT_FALSE(DisplayState.RedrawNeeded);
  EXPECT_EQ(area_->presentCount(), 1u);
}

// The expected frame is built before either tick. The second tick must therefore add only the top
// row at the positions the first tick left, drawn from the whitened source.
TEST_F(DisplayTest, LaterTicksMoveOnlyTheTopRow) {
  ExpectedFrame expected;
  expectStaticRows(expected, 2, true);
  for (int x : {-200, 0, 200, 400, 600}) expected.copy(source(), x, 0);
  display_->tick();
  // What the second tick draws shows apart from what the first drew.
  source().fill(0xFFFFFF);
  // The result is whitened as well, so the static rows that the first tick drew would turn white
  // if the second tick redrew them. They do not, because RedrawNeeded is already cleared.
  result().fill(0xFFFFFF);
  for (int x : {-195, 5, 205, 405, 605}) expected.copy(source(), x, 0);
  display_->tick();
  EXPECT_TRUE(expected.matches(back()));
  EXPECT_EQ(area_->presentCount(), 2u);
}

// The offset is Speed div 2: speed 7 gives 3. Each pass resets RedrawNeeded and the copy
// positions, so its single tick redraws the static rows from the starting frame.
TEST_F(DisplayTest, MiddleRowOffsetIsHalfTheSpeed) {
  const int offsets[] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5};
  for (int speed = 1; speed <= 10; ++speed) {
    // Clears what the previous speed drew, so that the back surface starts black like a fresh
    // ExpectedFrame.
    back().fill(0);
    SimulationState.Speed = speed;
    DisplayState.RedrawNeeded = true;
    DisplayState.CopyPositions = {-200, 0, 200, 400, 600};
    display_->tick();
    ExpectedFrame expected;
    expectStaticRows(expected, offsets[speed - 1], true);
    for (int x : {-200, 0, 200, 400, 600}) expected.copy(source(), x, 0);
    EXPECT_TRUE(expected.matches(back())) << "Speed " << speed;
  }
}

// At speed 10 a running middle row is shifted by 5, so its columns 0 to 4 wrap round to the
// perceived picture's columns 195 to 199. Paused, it shows the source unshifted, so the same
// columns show source columns 0 to 4.
TEST_F(DisplayTest, TheMiddleRowsLeftColumnsShowThePerceivedPicturesLastColumns) {
  // What an earlier picture or speed left there must not show beside the perceived picture.
  back().fill(0x123456);
  for (const bool running : {true, false}) {
    SimulationState.Speed = 10;
    DisplayState.Running = running;
    DisplayState.RedrawNeeded = true;
    display_->tick();
    const PictureSurface& shown = running ? result() : source();
    const int firstColumn = running ? 195 : 0;
    for (int x = 0; x < 5; ++x) {
      for (int y = 0; y < 100; ++y) {
        ASSERT_EQ(back().canvas().pixel(x, 100 + y), shown.canvas().pixel(firstColumn + x, y))
            << "running " << running << " at " << x << ", " << y;
      }
    }
  }
}

// The copy that starts at 600 moves by the speed on each tick.
struct WrapCase {
  int speed;
  int ticksToLastBeforeWrap;  // ticks until the copy that starts at 600 reaches this position
  int lastBeforeWrap;
  int afterWrap;
  // Speed 3 reaches 798 after 66 ticks. The next move gives 801, which is past 800, so it becomes
  // 801 - 1000 = -199. Speed 5 reaches exactly 800, which stays, and only 805 wraps, to -195.
  friend void PrintTo(const WrapCase& c, std::ostream* out) { *out << "Speed " << c.speed; }
};

class CopyWrap : public DisplayTest, public testing::WithParamInterface<WrapCase> {};

TEST_P(CopyWrap, PastEightHundredACopyWrapsByTheThousandPixelPeriod) {
  const WrapCase& c = GetParam();
  SimulationState.Speed = c.speed;
  ticks(c.ticksToLastBeforeWrap);
  EXPECT_EQ(DisplayState.CopyPositions[4], c.lastBeforeWrap);
  display_->tick();
  EXPECT_EQ(DisplayState.CopyPositions[4], c.afterWrap);
  // Drawn at its new place on the next tick: the source's last columns at the left edge.
  display_->tick();
  // The wrapped copy covers columns 0 up to its right edge at afterWrap + 200. Column x there
  // shows source column x - afterWrap: with -195, column 0 shows source column 195.
  const int shown = c.afterWrap + 200;
  for (int x = 0; x < shown; ++x) {
    EXPECT_EQ(back().canvas().pixel(x, 50), sourcePattern(x - c.afterWrap, 50)) << x;
  }
}

INSTANTIATE_TEST_SUITE_P(Speeds, CopyWrap,
                         testing::Values(WrapCase{1, 200, 800, -199}, WrapCase{3, 66, 798, -199},
                                         WrapCase{5, 40, 800, -195}, WrapCase{10, 20, 800, -190}),
                         [](const auto& info) {
                           return "Speed" + std::to_string(info.param.speed);
                         });

// After every tick the lowest copy lies in -200 to 0 and the others follow 200 apart, so the five
// copies span the whole 800-pixel row. Every seventh pixel of the top row's last line must then be
// drawn.
TEST_F(DisplayTest, CopiesKeepTheirSpacingAndCoverTheTopRow) {
  for (int speed : {1, 3, 5, 10}) {
    SimulationState.Speed = speed;
    for (int tick = 0; tick < 1200; ++tick) {
      display_->tick();
      Positions sorted = DisplayState.CopyPositions;
      std::sort(sorted.begin(), sorted.end());
      ASSERT_GE(sorted[0], -200) << speed << " " << tick;
      ASSERT_LE(sorted[0], 0) << speed << " " << tick;
      for (int j = 1; j < 5; ++j) ASSERT_EQ(sorted[j], sorted[0] + 200 * j);
    }
    for (int x = 0; x < 800; x += 7) {
      ASSERT_NE(back().canvas().pixel(x, 99), 0u) << x;
    }
  }
}

// Each case sets one of the two conditions under which a tick must leave everything untouched.
struct GuardCase {
  const char* name;
  bool busy;
  bool areaUnableToDraw;
  friend void PrintTo(const GuardCase& c, std::ostream* out) { *out << c.name; }
};

class TickGuard : public DisplayTest, public testing::WithParamInterface<GuardCase> {};

TEST_P(TickGuard, AGuardedTickDoesNothingAtAll) {
  back().fill(0x010203);
  // A deep copy, so the comparison after the tick is not against the same image data.
  const QImage before = back().image().copy();
  DisplayState.Busy = GetParam().busy;
  std::unique_ptr<DisplayArea> hidden;
  std::unique_ptr<PictureDisplay> other;
  PictureDisplay* display = display_.get();
  if (GetParam().areaUnableToDraw) {
    hidden = std::make_unique<DisplayArea>();  // never shown, so never initialised
    // The second display ticks against an uninitialised area. The shared DisplayState must still
    // keep its copy positions and RedrawNeeded, and the shown area must present nothing.
    other = std::make_unique<PictureDisplay>(*hidden);
    other->CreatePictureSurfaces();
    display = other.get();
  }
  display->tick();
  EXPECT_EQ(back().image(), before);
  EXPECT_EQ(area_->presentCount(), 0u);
  EXPECT_EQ(DisplayState.CopyPositions, (Positions{-200, 0, 200, 400, 600}));
  EXPECT_TRUE(DisplayState.RedrawNeeded);
}

INSTANTIATE_TEST_SUITE_P(Guards, TickGuard,
                         testing::Values(GuardCase{"Busy", true, false},
                                         GuardCase{"CannotDraw", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The callback ticks from inside the area's own surface initialisation, which is raised here by
// changing the height. That tick must neither present nor advance any shared state.
TEST_F(DisplayTest, ATickInsideTheAreasOwnEventDoesNothing) {
  area_->setOnInitializeSurface([this] {
    display_->CreatePictureSurfaces();
    display_->tick();
  });
  area_->setHeight(359);
  EXPECT_EQ(area_->presentCount(), 0u);
  EXPECT_TRUE(DisplayState.RedrawNeeded);
  EXPECT_EQ(DisplayState.CopyPositions, (Positions{-200, 0, 200, 400, 600}));
}

// A tick skipped while Busy leaves RedrawNeeded set, so the next unguarded tick draws the static
// rows as well as the top row.
TEST_F(DisplayTest, TheFirstTickPastTheGuardsDrawsTheStaticRowsThatWereDue) {
  DisplayState.Busy = true;
  display_->tick();
  DisplayState.Busy = false;
  display_->tick();
  ExpectedFrame expected;
  expectStaticRows(expected, 2, true);
  for (int x : {-200, 0, 200, 400, 600}) expected.copy(source(), x, 0);
  EXPECT_TRUE(expected.matches(back()));
}

TEST_F(DisplayTest, ASmallPictureLeavesTrails) {
  paint(source(), 100, 50, sourcePattern);
  ticks(2);
  ExpectedFrame expected;
  expectStaticRows(expected, 2, true);
  for (int x : {-200, 0, 200, 400, 600}) expected.copy(source(), x, 0);
  for (int x : {-195, 5, 205, 405, 605}) expected.copy(source(), x, 0);
  EXPECT_TRUE(expected.matches(back()));
  // The second tick's copy at 5 leaves the first tick's columns 0 to 4 standing, and rows the
  // picture does not reach stay black.
  EXPECT_EQ(back().canvas().pixel(2, 10), sourcePattern(2, 10));
  // The 100 x 50 source reaches only 50 rows, so row 60 of the top row stays black, and so does
  // row 60 of the bottom row.
  EXPECT_EQ(back().canvas().pixel(50, 60), 0u);
  EXPECT_EQ(back().canvas().pixel(120, 260), 0u);
}

// Each copy takes only the 200 x 100 top-left of the 400 x 200 source.
TEST_F(DisplayTest, ALargePictureShowsItsTopLeft) {
  paint(source(), 400, 200, sourcePattern);
  display_->tick();
  ExpectedFrame expected;
  expectStaticRows(expected, 2, true);
  for (int x : {-200, 0, 200, 400, 600}) expected.copy(source(), x, 0);
  EXPECT_TRUE(expected.matches(back()));
  // The bottom row repeats the source every 200 columns, so (399, 299) shows source pixel (199,
  // 99).
  EXPECT_EQ(back().canvas().pixel(399, 299), sourcePattern(199, 99));
}

TEST_F(DisplayTest, RowsBelowThreeHundredStayBlack) {
  source().fill(0xFFFFFF);
  result().fill(0xFFFFFF);
  SimulationState.Speed = 10;
  // Pausing every 50 ticks and releasing 25 ticks later draws both kinds of middle row at speed
  // 10. Rows 300 to 359 stay black throughout, while row 299 is drawn.
  for (int tick = 0; tick < 300; ++tick) {
    if (tick % 50 == 0) display_->pausePressedByMouse();
    if (tick % 50 == 25) display_->pauseReleasedByMouse();
    display_->tick();
  }
  for (int y = 300; y < 360; ++y) {
    for (int x = 0; x < 800; ++x) ASSERT_EQ(back().canvas().pixel(x, y), 0u) << x << ", " << y;
  }
  EXPECT_EQ(back().canvas().pixel(799, 299), 0xFFFFFFu);
}

// With no picture surfaces the tick draws nothing, but it still presents one frame.
TEST_F(DisplayTest, MissingSurfacesDrawNothing) {
  display_->releasePictureSurfaces();
  display_->tick();
  EXPECT_TRUE(ExpectedFrame().matches(back()));
  EXPECT_EQ(area_->presentCount(), 1u);
}

}  // namespace
}  // namespace tftsim::test
