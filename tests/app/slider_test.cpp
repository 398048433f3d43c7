/*
 * Checks how each of four MainWindow setting sliders (speed, Gray-Gray, Black-Gray and picture)
 * turns user input into recomputes. Each slider is run through the same parameterised tests, which
 * count window recomputes and picture recomputes against baselines taken after startUp(). They
 * also check that the SimulationState setting matches what the slider position converts to. Only
 * the picture slider reloads its file, and the last tests show the effects of that reload,
 * including a damaged picture that is reported while the display goes on.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>

#include "core/colour_planes.h"

#include "core/simulation_state.h"
#include "core/slider_conversion.h"
#include "display/display_state.h"
#include "window_fixture.h"

namespace tftsim::test {
namespace {

// Where the slider's style puts the handle for a position.
QRect handleAt(const QSlider& slider, int position) {
  // Builds the style option the way a QSlider would for an arbitrary position, so the handle's
  // rectangle can be found without moving the slider; clicks and drags are aimed with it.
  QStyleOptionSlider option;
  option.initFrom(&slider);
  option.orientation = slider.orientation();
  option.state |= QStyle::State_Horizontal;
  option.minimum = slider.minimum();
  option.maximum = slider.maximum();
  option.sliderPosition = position;
  option.sliderValue = position;
  option.singleStep = slider.singleStep();
  option.pageStep = slider.pageStep();
  option.tickPosition = slider.tickPosition();
  option.tickInterval = slider.tickInterval();
  // Right-to-left layouts run the range backwards, so the option must say so or the rectangle
  // would be mirrored.
  option.upsideDown = slider.layoutDirection() == Qt::RightToLeft;
  option.direction = slider.layoutDirection();
  return slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle,
                                        &slider);
}

struct SliderCase {
  const char* name;
  // A member pointer, so one table row can name the slider on whatever window the fixture has
  // made.
  SettingSlider MainWindow::*slider;
  // True when every recompute from this slider also recomputes the picture.
  bool reloads;
  // The setting the position gives, and the setting as SimulationState holds it.
  float (*settingFor)(int position);
  float (*setting)();
};

class SliderTest : public WindowTest, public testing::WithParamInterface<SliderCase> {
 protected:
  // startUp() runs here, so the recomputes that start-up itself causes are left out of the
  // baselines.
  SliderTest() {
    startUp();
    recomputesBefore_ = window_->recomputeCount();
    pictureRecomputesBefore_ = window_->pictureRecomputeCount();
  }

  SettingSlider& slider() { return window_.get()->*GetParam().slider; }

  // Asserts that this many recomputes ran since the last check, reloading as the slider does,
  // and that the setting follows the slider's position.
  void expectRecomputes(int count) {
    // Baselines are reset on each call, so each check counts only what happened since the previous
    // one.
    EXPECT_EQ(window_->recomputeCount() - recomputesBefore_, count);
    EXPECT_EQ(window_->pictureRecomputeCount() - pictureRecomputesBefore_,
              GetParam().reloads ? count : 0);
    recomputesBefore_ = window_->recomputeCount();
    pictureRecomputesBefore_ = window_->pictureRecomputeCount();
    // The setting is compared only after a recompute; a position set without one need not have
    // reached SimulationState.
    if (count > 0) {
      EXPECT_EQ(GetParam().setting(), GetParam().settingFor(slider().value()));
    }
  }

  int recomputesBefore_ = 0;
  int pictureRecomputesBefore_ = 0;
};

// Code-driven setValue, including one past the maximum that clamps to it, must trigger no
// recompute and leave the setting as it was.
TEST_P(SliderTest, APositionSetFromCodeRecomputesNothing) {
  const float before = GetParam().setting();
  slider().setValue(slider().minimum());
  slider().setValue(slider().maximum());
  slider().setValue(slider().maximum() + 5);
  EXPECT_EQ(slider().value(), slider().maximum());
  expectRecomputes(0);
  EXPECT_EQ(GetParam().setting(), before);
}

// A key click is a press and a release, and each of them recomputes: two per click, for a one-step
// move and for End alike.
TEST_P(SliderTest, AKeyRecomputesOnPressAndOnRelease) {
  slider().setValue(slider().minimum());
  QTest::keyClick(&slider(), Qt::Key_Right);
  EXPECT_EQ(slider().value(), slider().minimum() + 1);
  expectRecomputes(2);
  QTest::keyClick(&slider(), Qt::Key_End);
  EXPECT_EQ(slider().value(), slider().maximum());
  expectRecomputes(2);
}

// The position cannot go further, yet both the press and the release still recompute.
TEST_P(SliderTest, AKeyAtTheEndOfTheRangeStillRecomputes) {
  slider().setValue(slider().maximum());
  QTest::keyClick(&slider(), Qt::Key_Right);
  EXPECT_EQ(slider().value(), slider().maximum());
  expectRecomputes(2);
}

// Three presses (the first plus two repeats) move three steps, and the final release adds one, for
// four recomputes; the auto-repeat releases add none.
TEST_P(SliderTest, AHeldKeyRecomputesForEveryRepeat) {
  slider().setValue(slider().minimum());
  QTest::keyPress(&slider(), Qt::Key_Right);
  for (int i = 0; i < 2; ++i) {
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&slider(), &release);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&slider(), &press);
  }
  QTest::keyRelease(&slider(), Qt::Key_Right);
  EXPECT_EQ(slider().value(), slider().minimum() + 3);
  expectRecomputes(4);
}

// Keys the slider does not use must cause no recompute.
TEST_P(SliderTest, OtherKeysRecomputeNothing) {
  QTest::keyClick(&slider(), Qt::Key_A);
  QTest::keyClick(&slider(), Qt::Key_Space);
  expectRecomputes(0);
}

TEST_P(SliderTest, AClickOnTheChannelMovesOneStepAndRecomputesTwice) {
  slider().setValue(slider().minimum());
  // A point near the right end of the channel, at the height of the handle, so the click misses
  // the handle.
  const QPoint onTheChannel(slider().width() - 3,
                            handleAt(slider(), slider().value()).center().y());
  QTest::mouseClick(&slider(), Qt::LeftButton, Qt::NoModifier, onTheChannel);
  EXPECT_EQ(slider().value(), slider().minimum() + 1);
  expectRecomputes(2);
}

// Pressing the handle alone recomputes nothing; each move recomputes once, and the release
// recomputes once more at the position already reached.
TEST_P(SliderTest, ADragRecomputesForEveryPositionAndForItsEnd) {
  const int start = slider().minimum();
  slider().setValue(start);
  QTest::mousePress(&slider(), Qt::LeftButton, Qt::NoModifier, handleAt(slider(), start).center());
  expectRecomputes(0);
  for (int position = start + 1; position <= start + 3; ++position) {
    QTest::mouseMove(&slider(), handleAt(slider(), position).center());
    EXPECT_EQ(slider().sliderPosition(), position);
    expectRecomputes(1);
  }
  QTest::mouseRelease(&slider(), Qt::LeftButton, Qt::NoModifier,
                      handleAt(slider(), start + 3).center());
  EXPECT_EQ(slider().value(), start + 3);
  // The end of the drag, at the position already reached.
  expectRecomputes(1);
}

TEST_P(SliderTest, AWheelStepMovesOneStepAndRecomputesOnce) {
  // Starting four steps in leaves room for the wheel to move either way, since only the size of
  // the step is checked.
  const int start = slider().minimum() + 4;
  slider().setValue(start);
  const QPointF centre = QRectF(slider().rect()).center();
  // An angle delta of 120 is one standard wheel notch.
  QWheelEvent wheel(centre, slider().mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&slider(), &wheel);
  EXPECT_EQ(std::abs(slider().value() - start), 1);
  expectRecomputes(1);
}

float speedFor(int position) { return static_cast<float>(position); }
float pictureFor(int position) { return static_cast<float>(position); }
// Slider positions for the two response sliders convert through their own ranges; speed and
// picture map one to one.
float grayFor(int position) { return responseFromPosition(position, kGrayGrayRange); }
float blackFor(int position) { return responseFromPosition(position, kBlackGrayRange); }
float speed() { return static_cast<float>(SimulationState.Speed); }
float picture() { return static_cast<float>(SimulationState.PictureNumber); }
float gray() { return SimulationState.GrayResponse; }
float black() { return SimulationState.BlackResponse; }

INSTANTIATE_TEST_SUITE_P(
    Window, SliderTest,
    testing::Values(SliderCase{"Speed", &MainWindow::speedSlider, false, speedFor, speed},
                    SliderCase{"GrayGray", &MainWindow::grayGraySlider, false, grayFor, gray},
                    SliderCase{"BlackGray", &MainWindow::blackGraySlider, false, blackFor, black},
                    SliderCase{"Picture", &MainWindow::pictureSlider, true, pictureFor, picture}),
    [](const testing::TestParamInfo<SliderCase>& info) { return info.param.name; });

TEST_F(WindowTest, ThePictureSliderLoadsTheChosenPicture) {
  startUp();
  QTest::keyClick(&window_->pictureSlider, Qt::Key_Right);
  EXPECT_EQ(SimulationState.PictureNumber, 2);
  EXPECT_TRUE(holds(window_->display().Surfaces[0].get(), samplePicture(2)));
}

// 1.bmp is replaced by a copy of picture 3 after start-up. The other three sliders must keep
// showing the old picture 1 and leave SourcePlanes alone; only the picture slider reads the file
// again.
TEST_F(WindowTest, OnlyThePictureSliderReloads) {
  startUp();
  // The file changes under the window: only a reload shows it.
  ASSERT_TRUE(QFile::remove(inFolder("1.bmp")));
  ASSERT_TRUE(QFile::copy(QStringLiteral(TFTSIM_PICTURES_DIR "/3.bmp"), inFolder("1.bmp")));
  const ColourPlanes sourceBefore = SourcePlanes;
  for (SettingSlider* slider :
       {&window_->speedSlider, &window_->grayGraySlider, &window_->blackGraySlider}) {
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_TRUE(holds(window_->display().Surfaces[0].get(), samplePicture(1)));
    EXPECT_TRUE(SourcePlanes == sourceBefore);
  }
  // At its left end already: the position stays, the picture is read again.
  QTest::keyClick(&window_->pictureSlider, Qt::Key_Left);
  EXPECT_EQ(SimulationState.PictureNumber, 1);
  EXPECT_TRUE(holds(window_->display().Surfaces[0].get(), samplePicture(3)));
  EXPECT_FALSE(SourcePlanes == sourceBefore);
}

}  // namespace
// 2.bmp is replaced with text, so loading it fails. The display must stay on picture 1 with its
// planes unchanged and must not be left busy; then picture 3 loads normally.
TEST_F(WindowTest, ADamagedPictureIsReportedAndTheDisplayGoesOn) {
  startUp();
  ASSERT_TRUE(QFile::remove(inFolder("2.bmp")));
  QFile text(inFolder("2.bmp"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture\n");
  text.close();
  const ColourPlanes sourceBefore = SourcePlanes;
  const ColourPlanes perceivedBefore = PerceivedPlanes;

  // The key press and its release each reload picture 2, and each reports the error.
  QTest::keyClick(&window_->pictureSlider, Qt::Key_Right);
  EXPECT_EQ(SimulationState.PictureNumber, 2);
  EXPECT_EQ(errors_,
            (std::vector<std::string>{"Bitmap image is not valid.", "Bitmap image is not valid."}));
  EXPECT_FALSE(DisplayState.Busy) << "the display must not stop";
  EXPECT_TRUE(holds(window_->display().Surfaces[0].get(), samplePicture(1)));
  EXPECT_TRUE(SourcePlanes == sourceBefore);
  EXPECT_TRUE(PerceivedPlanes == perceivedBefore);

  // The next picture loads as usual.
  errors_.clear();
  QTest::keyClick(&window_->pictureSlider, Qt::Key_Right);
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(holds(window_->display().Surfaces[0].get(), samplePicture(3)));
}

}  // namespace tftsim::test
