// Pause: the handlers' flags, what the ticks then draw, and the button's real events.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <array>

#include "display/display_state.h"
#include "display/pause_button_events.h"
#include "display_fixture.h"

namespace tftsim::test {
namespace {

using Positions = std::array<std::int32_t, 5>;

// Each handler's call sets Running to its case's value, and the repeated entries show that a
// second press stays paused and a second release stays running.
TEST_F(DisplayTest, PressPausesAndReleaseResumesEachAskingForTheStaticRows) {
  const struct {
    void (PictureDisplay::*handler)() noexcept;
    bool running;
  } cases[] = {
      {&PictureDisplay::pausePressedByMouse, false}, {&PictureDisplay::pausePressedByMouse, false},
      {&PictureDisplay::pauseReleasedByMouse, true}, {&PictureDisplay::pausePressedByKey, false},
      {&PictureDisplay::pausePressedByKey, false},   {&PictureDisplay::pauseReleasedByKey, true},
      {&PictureDisplay::pauseReleasedByKey, true}};
  for (const auto& c : cases) {
    // Cleared before every call, so the check below shows that this call asked for a redraw even
    // when Running did not change.
    DisplayState.RedrawNeeded = false;
    (display_.get()->*c.handler)();
    EXPECT_EQ(DisplayState.Running, c.running);
    EXPECT_TRUE(DisplayState.RedrawNeeded);
  }
}

TEST_F(DisplayTest, WhilePausedTheMiddleRowShowsTheSourceAndTheTopRowFreezes) {
  ExpectedFrame expected;
  expectStaticRows(expected, 2, true);
  // Before the pause, the expected frame holds the source at the five copy positions the state
  // starts from.
  for (int x : {-200, 0, 200, 400, 600}) expected.copy(source(), x, 0);
  // This first tick draws at those positions and then moves each of them on by 5.
  display_->tick();

  display_->pausePressedByMouse();
  // Filling the source after the pause means that a paused tick which redrew the top row would
  // fail the match below.
  source().fill(0x00FF00);  // a top row drawn now would show green
  expectStaticRows(expected, 2, false);
  display_->tick();
  EXPECT_TRUE(expected.matches(back()));
  // The positions moved only once, on the first tick; the paused tick left them where they were.
  EXPECT_EQ(DisplayState.CopyPositions, (Positions{-195, 5, 205, 405, 605}));

  // Later ticks draw nothing but still present.
  source().fill(0x0000FF);
  display_->tick();
  EXPECT_TRUE(expected.matches(back()));
  // Three presents, one for each tick, so a paused tick presents even though it draws nothing.
  EXPECT_EQ(area_->presentCount(), 3u);

  // The release: the simulated picture at its offset again, the top row moving on from where it
  // stopped.
  display_->pauseReleasedByMouse();
  expectStaticRows(expected, 2, true);
  // The top row resumes at -195, where the pause left it, rather than at the starting -200.
  for (int x : {-195, 5, 205, 405, 605}) expected.copy(source(), x, 0);
  display_->tick();
  EXPECT_TRUE(expected.matches(back()));
  // After drawing at -195, the tick moves each position on by 5 again.
  EXPECT_EQ(DisplayState.CopyPositions, (Positions{-190, 10, 210, 410, 610}));
}

class PauseButtonTest : public DisplayTest {
 protected:
  PauseButtonTest() {
    // The filter sits on a real, shown button, so the pause handlers are reached through Qt's own
    // event delivery.
    button_.installEventFilter(new PauseButtonEvents(*display_, &button_));
    button_.show();
  }
  void sendKey(QEvent::Type type, Qt::Key key, bool autoRepeat) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    // sendEvent delivers the event synchronously, so DisplayState can be checked straight after
    // each call.
    QApplication::sendEvent(&button_, &event);
  }

  // This member is declared in the derived class, so it is built after the DisplayTest base and
  // display_ already exists when the constructor uses it.
  QPushButton button_{"Pause"};
};

TEST_F(PauseButtonTest, AnyMouseButtonPausesUntilItsRelease) {
  for (Qt::MouseButton mouseButton : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    QTest::mousePress(&button_, mouseButton);
    EXPECT_FALSE(DisplayState.Running);
    QTest::mouseRelease(&button_, mouseButton);
    EXPECT_TRUE(DisplayState.Running);
  }
  // A second press in quick succession comes as a double-click.
  QTest::mouseDClick(&button_, Qt::LeftButton);
  // The double-click event has to count as a press, because Running is false right after it.
  EXPECT_FALSE(DisplayState.Running);
  QTest::mouseRelease(&button_, Qt::LeftButton);
  EXPECT_TRUE(DisplayState.Running);
}

TEST_F(PauseButtonTest, AHeldKeysAutoRepeatKeepsItPaused) {
  sendKey(QEvent::KeyPress, Qt::Key_A, false);
  EXPECT_FALSE(DisplayState.Running);
  for (int repeat = 0; repeat < 3; ++repeat) {
    // A held key's auto-repeat brings release and press pairs flagged as repeats, and such a
    // release must not resume.
    sendKey(QEvent::KeyRelease, Qt::Key_A, true);
    EXPECT_FALSE(DisplayState.Running);
    DisplayState.RedrawNeeded = false;
    sendKey(QEvent::KeyPress, Qt::Key_A, true);
    EXPECT_FALSE(DisplayState.Running);
    // The repeated press still asks for a redraw.
    EXPECT_TRUE(DisplayState.RedrawNeeded);
  }
  // Only the release that is not an auto-repeat resumes.
  sendKey(QEvent::KeyRelease, Qt::Key_A, false);
  EXPECT_TRUE(DisplayState.Running);
}

TEST_F(PauseButtonTest, AnyKeyPausesButTheFocusKeys) {
  for (Qt::Key key : {Qt::Key_Space, Qt::Key_Shift, Qt::Key_Return, Qt::Key_Left}) {
    sendKey(QEvent::KeyPress, key, false);
    EXPECT_FALSE(DisplayState.Running) << key;
    sendKey(QEvent::KeyRelease, key, false);
    EXPECT_TRUE(DisplayState.Running) << key;
  }
  // Cleared so the check below shows that neither Tab nor Backtab asked for a redraw either.
  DisplayState.RedrawNeeded = false;
  // Tab and Backtab are left to focus movement; since neither pauses, no release follows.
  sendKey(QEvent::KeyPress, Qt::Key_Tab, false);
  sendKey(QEvent::KeyPress, Qt::Key_Backtab, false);
  EXPECT_TRUE(DisplayState.Running);
  EXPECT_FALSE(DisplayState.RedrawNeeded);
}

}  // namespace
}  // namespace tftsim::test
