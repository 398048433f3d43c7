/*
 * Tests FrameTimer's switching and pacing. Ticking needs the timer to be enabled and, while
 * activeOnly holds, an active application. tick() runs the handler, the interval follows the
 * screen's refresh rate, and TFTSIM_PACING can force the pacing. The tests rely on a running
 * QGuiApplication, since they use qApp and the primary screen.
 */
#include "platform/frame_timer.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

namespace tftsim {
namespace {

TEST(FrameTimer, TicksOnlyWhenEnabled) {
  FrameTimer timer;
  EXPECT_FALSE(timer.isTicking());
  timer.setEnabled(true);
  EXPECT_TRUE(timer.isTicking());
  timer.setEnabled(false);
  EXPECT_FALSE(timer.isTicking());
}

TEST(FrameTimer, ActiveOnlyStopsWhileTheApplicationIsInactive) {
  FrameTimer timer;
  timer.setEnabled(true);
  ASSERT_TRUE(timer.activeOnly());
  // Emitting the signal directly stands in for a real change of focus.
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_FALSE(timer.isTicking());
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_TRUE(timer.isTicking());
  // setApplicationActive has the same effect as the signal.
  timer.setApplicationActive(false);
  EXPECT_FALSE(timer.isTicking());
  // With activeOnly off, the timer ticks even while the application is inactive.
  timer.setActiveOnly(false);
  EXPECT_TRUE(timer.isTicking());
}

TEST(FrameTimer, ATickRunsTheHandlerAndTheNextIsScheduled) {
  FrameTimer timer;
  int ticks = 0;
  timer.setOnTimer([&] { ++ticks; });
  timer.setEnabled(true);
  timer.tick();
  timer.tick();
  EXPECT_EQ(ticks, 2);
  EXPECT_TRUE(timer.isTicking());
}

TEST(FrameTimer, AHandlerMaySwitchItOff) {
  FrameTimer timer;
  // A handler that disables the timer during its tick is not rescheduled after it.
  timer.setOnTimer([&] { timer.setEnabled(false); });
  timer.setEnabled(true);
  timer.tick();
  EXPECT_FALSE(timer.isTicking());
}

TEST(FrameTimer, PacesAtTheScreensRefreshRate) {
  FrameTimer timer;
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(timer.interval(), FrameSchedule::intervalFor(screen->refreshRate()));
  // Without a screen the interval falls back to 60 Hz.
  timer.setScreen(nullptr);
  EXPECT_EQ(timer.interval(), FrameSchedule::intervalFor(60.0));
}

TEST(FrameTimer, TheEnvironmentForcesEitherPacing) {
  // The variable is saved and restored at the end so that other tests see it unchanged; isNull
  // tells an unset variable from an empty one.
  const QByteArray saved = qgetenv("TFTSIM_PACING");
  const struct {
    const char* value;
    FrameTimer::Pacing pacing;
  } cases[] = {{"timer", FrameTimer::Pacing::Timer},
               {"swap", FrameTimer::Pacing::Swap},
               {" Swap ", FrameTimer::Pacing::Swap},
               {"", FrameTimer::Pacing::Automatic},
               {"vsync", FrameTimer::Pacing::Automatic}};
  for (const auto& c : cases) {
    qputenv("TFTSIM_PACING", c.value);
    EXPECT_EQ(FrameTimer::pacingFromEnvironment(), c.pacing) << c.value;
  }
  qunsetenv("TFTSIM_PACING");
  EXPECT_EQ(FrameTimer::pacingFromEnvironment(), FrameTimer::Pacing::Automatic);
  if (!saved.isNull()) qputenv("TFTSIM_PACING", saved);
}

TEST(FrameTimer, WithoutAnAreaThePacingIsTheTimers) {
  FrameTimer timer;
  // Swap pacing needs an area, so with nullptr the timer paces itself.
  timer.setPacing(FrameTimer::Pacing::Swap, nullptr);
  EXPECT_EQ(timer.currentPacing(), FrameTimer::Pacing::Timer);
}

}  // namespace
}  // namespace tftsim
