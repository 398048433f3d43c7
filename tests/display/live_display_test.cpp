// The wiring that the main window and tftsim-pacing-check share: start-up, ticks, errors and the
// end, through the display area's and the frame timer's own events.

#include "display/live_display.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/simulation_state.h"
#include "display/display_state.h"

namespace tftsim {
namespace {

// Both records are shared across tests, so they are reset on the way in and on the way out.
class LiveDisplayTest : public testing::Test {
 protected:
  // The current folder is saved before it is switched to the empty temporary one, so that the
  // destructor can restore it.
  LiveDisplayTest() : previousFolder_(QDir::currentPath()) {
    // No pictures here: the start-up loads none and the surfaces stay black.
    EXPECT_TRUE(folder_.isValid());
    QDir::setCurrent(folder_.path());
    SimulationState = SimulationStateRecord{};
    DisplayState = DisplayStateRecord{};
    area_.setGeometry(0, 0, 800, 360);
  }
  ~LiveDisplayTest() override {
    QDir::setCurrent(previousFolder_);
    SimulationState = SimulationStateRecord{};
    DisplayState = DisplayStateRecord{};
  }

  // Counts the start-ups and then does the usual start-up work of making the surfaces and
  // recomputing.
  LiveDisplay::StartUp countingStartUp() {
    return [this](LiveDisplay& live) {
      ++startUps_;
      live.makeSurfacesAndRecompute();
    };
  }
  DisplayArea::ErrorHandler recordingErrors() {
    return [this](const std::exception& error) { errors_.emplace_back(error.what()); };
  }

  QTemporaryDir folder_;
  QString previousFolder_;
  QWidget window_;
  DisplayArea area_{&window_};
  int startUps_ = 0;
  std::vector<std::string> errors_;
};

// The surfaces appear only when the window is first shown. That start-up recomputes once with the
// picture, while a later recompute() adds to recomputeCount alone.
TEST_F(LiveDisplayTest, TheFirstShowingRunsTheStartUpWhichMakesSurfacesAndRecomputes) {
  LiveDisplay live(area_, countingStartUp(), recordingErrors());
  EXPECT_EQ(live.display().Surfaces[0], nullptr);
  window_.show();
  EXPECT_EQ(startUps_, 1);
  EXPECT_NE(live.display().Surfaces[0], nullptr);
  EXPECT_NE(live.display().Surfaces[1], nullptr);
  EXPECT_EQ(live.recomputeCount(), 1);
  EXPECT_EQ(live.pictureRecomputeCount(), 1);
  EXPECT_FALSE(DisplayState.Busy);
  EXPECT_TRUE(DisplayState.RedrawNeeded);
  live.recompute();
  EXPECT_EQ(live.recomputeCount(), 2);
  EXPECT_EQ(live.pictureRecomputeCount(), 1);
  EXPECT_TRUE(errors_.empty());
}

// The observer receives each tick's start time and its work duration. The first tick runs before
// any observer is set, so only the last two ticks are reported.
TEST_F(LiveDisplayTest, ATimerTickDrawsAFrameAndTellsTheObserver) {
  LiveDisplay live(area_, countingStartUp(), recordingErrors());
  window_.show();
  // Without an observer as well as with one.
  live.frameTimer().tick();
  EXPECT_EQ(area_.presentCount(), 1u);
  EXPECT_FALSE(DisplayState.RedrawNeeded);
  std::vector<LiveDisplay::Clock::time_point> starts;
  live.setTickObserver(
      [&](LiveDisplay::Clock::time_point start, LiveDisplay::Clock::duration work) {
        EXPECT_LE(start, LiveDisplay::Clock::now());
        EXPECT_GE(work.count(), 0);
        starts.push_back(start);
      });
  live.frameTimer().tick();
  live.frameTimer().tick();
  EXPECT_EQ(area_.presentCount(), 3u);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_LE(starts[0], starts[1]);
}

// A single stop releases three surfaces and de-initialises the area. Calling stop a second time
// releases nothing more.
TEST_F(LiveDisplayTest, StopEndsTheTicksAndReleasesTheSurfacesOnce) {
  LiveDisplay live(area_, countingStartUp(), recordingErrors());
  window_.show();
  live.startTicking();
  EXPECT_TRUE(live.frameTimer().isTicking());
  const int surfacesBefore = PictureSurface::liveCount();
  live.stop();
  EXPECT_FALSE(live.frameTimer().isTicking());
  EXPECT_FALSE(area_.isInitialized());
  EXPECT_EQ(live.display().Surfaces[0], nullptr);
  EXPECT_EQ(live.display().Surfaces[1], nullptr);
  // The pair and the notice that there is no picture; the area keeps its back surface, released.
  EXPECT_EQ(PictureSurface::liveCount(), surfacesBefore - 3);
  EXPECT_TRUE(live.display().notice().isEmpty());
  EXPECT_TRUE(area_.backSurface().image().isNull());
  live.stop();
  EXPECT_EQ(PictureSurface::liveCount(), surfacesBefore - 3);
  EXPECT_TRUE(errors_.empty());
}

// The exception thrown by the start-up reaches the error handler with its message unchanged.
TEST_F(LiveDisplayTest, AStartUpErrorAtTheFirstShowingGoesToTheErrorHandler) {
  LiveDisplay live(
      area_, [](LiveDisplay&) { throw std::runtime_error("Surface cannot be made"); },
      recordingErrors());
  window_.show();
  EXPECT_EQ(errors_, std::vector<std::string>{"Surface cannot be made"});
}

// The LiveDisplay is destroyed before the window is shown. The area still initialises, but neither
// its showing, a height change nor finalize runs the start-up.
TEST_F(LiveDisplayTest, AnAreaThatOutlivesItNoLongerCallsIntoIt) {
  { LiveDisplay live(area_, countingStartUp(), recordingErrors()); }
  window_.show();
  EXPECT_TRUE(area_.isInitialized());
  EXPECT_EQ(startUps_, 0);
  area_.setHeight(300);
  area_.finalize();
  EXPECT_EQ(startUps_, 0);
}

}  // namespace
}  // namespace tftsim
