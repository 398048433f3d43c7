/*
 * Tests what the main window is like before and after it is first shown, in the WindowTest
 * fixture's temporary folder of sample pictures. Before startUp the window keeps its stored size,
 * control places and slider ranges; ControlTest checks each control from a table of cases. After
 * startUp the tests check the slider values and the responses they set in SimulationState, the
 * nested recompute runs and the surfaces kept, the window's final place, a start-up error,
 * cropping and padding of pictures of other sizes, the notice for an empty folder, focus order,
 * and that closing the window ends the event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <QMoveEvent>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "core/simulation_state.h"
#include "display/display_state.h"
#include "pictures/result_file.h"
#include "window_fixture.h"

namespace tftsim::test {
namespace {

// Before it is shown the window has its stored fixed size and the lowest slider positions, and no
// display surface or recompute exists yet.
TEST_F(WindowTest, KeepsItsStoredSettingsUntilItIsShown) {
  EXPECT_EQ(window_->windowTitle(), "TFT");
  EXPECT_EQ(window_->windowType(), Qt::Tool);
  EXPECT_EQ(window_->size(), QSize(792, 179));
  // Equal minimum and maximum sizes keep the window from being resized.
  EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
  EXPECT_EQ(window_->grayGraySlider.value(), 3);
  EXPECT_EQ(window_->blackGraySlider.value(), 2);
  EXPECT_EQ(window_->speedSlider.value(), 1);
  EXPECT_EQ(window_->pictureSlider.value(), 1);
  EXPECT_EQ(window_->displayArea.geometry(), QRect(8, 104, 65, 65));
  EXPECT_FALSE(window_->displayArea.isInitialized());
  EXPECT_EQ(window_->display().Surfaces[0], nullptr);
  EXPECT_EQ(window_->recomputeCount(), 0);
}

// One row per control; the lambda picks the control from a given window, so the table can be built
// before any window exists.
struct ControlCase {
  const char* name;
  std::function<QWidget&(MainWindow&)> control;
  QRect geometry;  // an empty size: the control sizes itself
  // The expected text property; sliders return before it is read.
  const char* caption;
};

class ControlTest : public WindowTest, public testing::WithParamInterface<ControlCase> {};

TEST_P(ControlTest, IsPlacedAsStored) {
  QWidget& control = GetParam().control(*window_);
  const QRect expected = GetParam().geometry;
  EXPECT_EQ(control.pos(), expected.topLeft());
  // Only the top-left corner is compared when the expected size is empty.
  if (!expected.size().isEmpty()) {
    EXPECT_EQ(control.size(), expected.size());
  }
  // Sliders share one set of tick and step settings and carry no caption, so their check ends
  // here.
  if (auto* slider = qobject_cast<QSlider*>(&control)) {
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    EXPECT_EQ(slider->tickPosition(), QSlider::TicksAbove);
    EXPECT_EQ(slider->tickInterval(), 1);
    EXPECT_EQ(slider->singleStep(), 1);
    EXPECT_EQ(slider->pageStep(), 1);
    return;
  }
  // Buttons and labels both have a text property, read through the meta-object so one path serves
  // both.
  const QString caption = control.property("text").toString();
  EXPECT_EQ(caption, GetParam().caption);
  EXPECT_EQ(control.font().pixelSize(), 13);
  // Labels take no focus and keep exactly the size their text asks for, which is why their rows
  // give no size.
  if (qobject_cast<QLabel*>(&control) != nullptr) {
    EXPECT_EQ(control.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(control.size(), control.sizeHint());
  }
}

// The last argument turns each case's name into the test's suffix, as in
// Window/ControlTest.IsPlacedAsStored/SaveButton.
INSTANTIATE_TEST_SUITE_P(
    Window, ControlTest,
    testing::Values(ControlCase{"GrayGraySlider",
                                [](MainWindow& w) -> QWidget& { return w.grayGraySlider; },
                                {0, 0, 201, 25},
                                ""},
                    ControlCase{"BlackGraySlider",
                                [](MainWindow& w) -> QWidget& { return w.blackGraySlider; },
                                {0, 24, 201, 25},
                                ""},
                    ControlCase{"SpeedSlider",
                                [](MainWindow& w) -> QWidget& { return w.speedSlider; },
                                {320, 0, 201, 25},
                                ""},
                    ControlCase{"PictureSlider",
                                [](MainWindow& w) -> QWidget& { return w.pictureSlider; },
                                {320, 24, 201, 25},
                                ""},
                    ControlCase{"PauseButton",
                                [](MainWindow& w) -> QWidget& { return w.pauseButton; },
                                {630, 16, 60, 25},
                                "Pause"},
                    ControlCase{"GrayGrayLabel",
                                [](MainWindow& w) -> QWidget& { return w.grayGrayLabel; },
                                {200, 8, 0, 0},
                                "Gray-Gray"},
                    ControlCase{"BlackGrayLabel",
                                [](MainWindow& w) -> QWidget& { return w.blackGrayLabel; },
                                {200, 32, 0, 0},
                                "Black-Gray"},
                    ControlCase{"SpeedLabel",
                                [](MainWindow& w) -> QWidget& { return w.speedLabel; },
                                {520, 8, 0, 0},
                                "Speed"},
                    ControlCase{"PictureLabel",
                                [](MainWindow& w) -> QWidget& { return w.pictureLabel; },
                                {520, 32, 0, 0},
                                "Picture"},
                    ControlCase{"SaveButton",
                                [](MainWindow& w) -> QWidget& { return w.saveButton; },
                                {720, 16, 60, 25},
                                "Save"}),
    [](const testing::TestParamInfo<ControlCase>& info) { return info.param.name; });

// Gray-Gray runs from 3 to 12 and Black-Gray from 2 to 11, ten positions each, like Speed and
// Picture.
TEST_F(WindowTest, RangesAreThoseOfTheSettings) {
  EXPECT_EQ(window_->grayGraySlider.minimum(), 3);
  EXPECT_EQ(window_->grayGraySlider.maximum(), 12);
  EXPECT_EQ(window_->blackGraySlider.minimum(), 2);
  EXPECT_EQ(window_->blackGraySlider.maximum(), 11);
  for (const QSlider* slider : {&window_->speedSlider, &window_->pictureSlider}) {
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 10);
  }
}

TEST_F(WindowTest, FontsFallBackToAnInstalledSansFamily) {
  // QFontInfo reports the font actually matched rather than the one asked for.
  const QFontInfo used(window_->saveButton.font());
  EXPECT_EQ(used.pixelSize(), 13);
  EXPECT_TRUE(used.family() == "MS Sans Serif" || used.family() == "Liberation Sans" ||
              used.family() == "DejaVu Sans")
      << used.family().toStdString();
}

// startUp moves the sliders from their stored positions; the float responses are compared exactly.
TEST_F(WindowTest, StartUpSetsTheSlidersAndReadsTheResponsesBack) {
  startUp();
  EXPECT_EQ(window_->speedSlider.value(), 5);
  EXPECT_EQ(window_->grayGraySlider.value(), 7);
  EXPECT_EQ(window_->blackGraySlider.value(), 8);
  EXPECT_EQ(window_->pictureSlider.value(), 1);
  EXPECT_EQ(SimulationState.GrayResponse, 0.666666687f);
  EXPECT_EQ(SimulationState.BlackResponse, 0.454545468f);
  EXPECT_EQ(SimulationState.Speed, 5);
  EXPECT_EQ(SimulationState.PictureNumber, 1);
}

// Three nested recomputes leave only two new surfaces alive: the source picture in slot 0 and the
// perceived result in slot 1.
TEST_F(WindowTest, StartUpRunsNestedThreeTimesAndKeepsOnePairOfSurfaces) {
  const int surfacesBefore = PictureSurface::liveCount();
  startUp();
  EXPECT_EQ(window_->recomputeCount(), 3);
  EXPECT_EQ(window_->pictureRecomputeCount(), 3);
  EXPECT_EQ(PictureSurface::liveCount() - surfacesBefore, 2);
  EXPECT_TRUE(holds(window_->display().Surfaces[0].get(), samplePicture(1)));
  ASSERT_NE(window_->display().Surfaces[1], nullptr);
  // Both sides go through buildResultFile, so slot 1 must encode exactly as PerceivedPlanes does.
  EXPECT_EQ(buildResultFile(window_->display().Surfaces[1]->canvas()),
            buildResultFile(PerceivedPlanes));
  // Afterwards no run is in progress and a redraw is pending.
  EXPECT_FALSE(DisplayState.Busy);
  EXPECT_TRUE(DisplayState.RedrawNeeded);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(WindowTest, StartUpPlacesTheWindowAndTheDisplayArea) {
  startUp();
  EXPECT_EQ(window_->pos(), QPoint(200, 200));
  EXPECT_EQ(window_->size(), QSize(800, 360));
  EXPECT_EQ(window_->minimumSize(), QSize(800, 360));
  EXPECT_EQ(window_->maximumSize(), QSize(800, 360));
  EXPECT_EQ(window_->displayArea.geometry(), QRect(0, 60, 800, 360));
  EXPECT_EQ(window_->displayArea.surfaceSize(), QSize(800, 360));
  EXPECT_TRUE(window_->displayArea.canDraw());
}

// Records the position of each Move event of the filtered object, in order; returning false passes
// every event on.
class MoveLog final : public QObject {
 public:
  std::vector<QPoint> positions;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Move) positions.push_back(static_cast<QMoveEvent*>(event)->pos());
    return false;
  }
};

// The first move must centre the stored 792 x 179 window on its screen and the last is start-up's
// placement; on a 1920 x 1080 screen at the origin that is (564, 450), and the max with 0 pins a
// window larger than its screen to the screen's corner.
TEST_F(WindowTest, IsCentredOnTheScreenBeforeItsFirstShowing) {
  MoveLog moves;
  window_->installEventFilter(&moves);
  startUp();
  // Removed straight after startUp, so only the moves of start-up are recorded.
  window_->removeEventFilter(&moves);
  const QRect screen = window_->screen()->geometry();
  const QPoint centred = screen.topLeft() + QPoint(std::max(0, (screen.width() - 792) / 2),
                                                   std::max(0, (screen.height() - 179) / 2));
  ASSERT_FALSE(moves.positions.empty());
  EXPECT_EQ(moves.positions.front(), centred);
  EXPECT_EQ(moves.positions.back(), QPoint(200, 200));
}

TEST_F(WindowTest, AStartUpErrorIsShownOnceAndLeavesEveryRun) {
  // A 1.bmp holding text makes the first picture read fail.
  QFile picture(inFolder("1.bmp"));
  ASSERT_TRUE(picture.open(QIODevice::WriteOnly | QIODevice::Truncate));
  picture.write("not a picture");
  picture.close();
  startUp();
  EXPECT_EQ(errors_, std::vector<std::string>{"Bitmap image is not valid."});
  EXPECT_EQ(errorTitles_, std::vector<std::string>{"tftsim_app_test"});
  // The innermost run failed; the error left the two runs around it before their recomputes.
  EXPECT_EQ(window_->recomputeCount(), 1);
  // Busy is cleared even though the run failed.
  EXPECT_FALSE(DisplayState.Busy);
}

// Every row and the model take the same 200 x 100 picture: the file's top-left 200 x 100 pixels,
// white where a smaller one does not reach.
class PictureOfAnySize : public WindowTest, public testing::WithParamInterface<QSize> {
 protected:
  // Each channel varies differently with x and y, so a pixel taken from the wrong place or channel
  // is caught; & 0xFF wraps each value into 0 to 255, so x = 40 gives red 280 & 255 = 24.
  static QRgb pattern(int x, int y) {
    return qRgb((x * 7) & 0xFF, (y * 5 + 1) & 0xFF, (x + y) & 0xFF);
  }
  // For a 20 x 10 file, (25, 3) lies outside it and must be white.
  static QRgb expected(int x, int y) {
    return x < GetParam().width() && y < GetParam().height() ? pattern(x, y) : qRgb(255, 255, 255);
  }
  // The first pixel of the 200 x 100 cell at (left, top) of the back surface that differs.
  testing::AssertionResult cellHoldsThePicture(int left, int top) {
    const QImage& back = window_->displayArea.backSurface().image();
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 200; ++x) {
        // The scan stops at the first mismatch, which the message names.
        if (back.pixel(left + x, top + y) != expected(x, y)) {
          return testing::AssertionFailure()
                 << "cell (" << left << ", " << top << ") differs at (" << x << ", " << y << ")";
        }
      }
    }
    return testing::AssertionSuccess();
  }
};

TEST_P(PictureOfAnySize, ShowsTheSameTopLeftCellInEveryRowAndModelsIt) {
  // The four sizes cover a smaller, a wider, a taller and an exact 200 x 100 file.
  QImage picture(GetParam(), QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, pattern(x, y));
  }
  ASSERT_TRUE(picture.save(inFolder("1.bmp"), "BMP"));
  startUp();
  ASSERT_TRUE(errors_.empty());
  for (int x = 0; x < 200; ++x) {
    for (int y = 0; y < 100; ++y) {
      const QRgb pixel = expected(x, y);
      // Plane 0 is paired with red, 1 with green and 2 with blue.
      ASSERT_EQ(SourcePlanes.at(0, x, y), qRed(pixel)) << x << ", " << y;
      ASSERT_EQ(SourcePlanes.at(1, x, y), qGreen(pixel)) << x << ", " << y;
      ASSERT_EQ(SourcePlanes.at(2, x, y), qBlue(pixel)) << x << ", " << y;
    }
  }
  // A running frame: the top row's copies and the bottom row.
  const auto positions = DisplayState.CopyPositions;
  DisplayState.RedrawNeeded = true;
  window_->display().tick();
  int topCopies = 0;
  for (const int position : positions) {
    // Only copies whose 200-pixel cell lies wholly inside the 800-pixel row are checked: a left
    // edge from 0 to 600.
    if (position >= 0 && position <= 600) {
      EXPECT_TRUE(cellHoldsThePicture(position, 0));
      ++topCopies;
    }
  }
  // At least one whole copy is required, or the loop could pass having checked nothing.
  EXPECT_GT(topCopies, 0);
  // A paused frame: the middle row shows the sharp picture too.
  QTest::mousePress(&window_->pauseButton, Qt::LeftButton);
  window_->display().tick();
  for (int left = 0; left < 800; left += 200) {
    EXPECT_TRUE(cellHoldsThePicture(left, 100));
    EXPECT_TRUE(cellHoldsThePicture(left, 200));
  }
  // The release lets the display run again before the fixture tears down.
  QTest::mouseRelease(&window_->pauseButton, Qt::LeftButton);
}

INSTANTIATE_TEST_SUITE_P(
    Window, PictureOfAnySize,
    testing::Values(QSize(20, 10), QSize(250, 40), QSize(120, 300), QSize(200, 100)),
    [](const auto& info) {
      // Test names read like 250x40.
      return QStringLiteral("%1x%2").arg(info.param.width()).arg(info.param.height()).toStdString();
    });

// Light pixels of the back surface's rows from top to top + 100, where a black one was drawn.
int lightPixels(const QImage& back, int top) {
  // Counts pixels with a gray level above 128 in one 100-pixel band across the 800-pixel width.
  int count = 0;
  for (int y = top; y < top + 100; ++y) {
    for (int x = 0; x < 800; ++x) count += qGray(back.pixel(x, y)) > 128 ? 1 : 0;
  }
  return count;
}

TEST_F(WindowTest, AnEmptyFolderIsNamedInTheDisplayAreaUntilAPictureLoads) {
  for (int number = 1; number <= 10; ++number) {
    ASSERT_TRUE(QFile::remove(inFolder(QString::number(number) + ".bmp")));
  }
  startUp();
  EXPECT_EQ(window_->display().notice(),
            "No picture yet: the window shows 1.bmp to 10.bmp (BMP files of 200 x 100 pixels)\n"
            "from the folder " +
                QDir::currentPath() +
                "\nPut them there, or start tftsim in a folder that holds them.");
  DisplayState.RedrawNeeded = true;
  window_->display().tick();
  const QImage& back = window_->displayArea.backSurface().image();
  // The notice is in the bottom row; the black picture everywhere else.
  EXPECT_GT(lightPixels(back, 200), 200);
  EXPECT_EQ(lightPixels(back, 0), 0);

  // TFTSIM_PICTURES_DIR is the sample folder fixed at build time.
  ASSERT_TRUE(QFile::copy(QStringLiteral(TFTSIM_PICTURES_DIR "/2.bmp"), inFolder("2.bmp")));
  // Stepping to picture 2 loads the copy, which clears the notice.
  QTest::keyClick(&window_->pictureSlider, Qt::Key_Right);
  ASSERT_TRUE(errors_.empty());
  EXPECT_TRUE(window_->display().notice().isEmpty());
  window_->display().tick();
  for (int left = 0; left < 800; left += 200) {
    // Each of the bottom row's four cells must now hold picture 2.
    EXPECT_EQ(back.copy(left, 200, 200, 100), samplePicture(2)) << left;
  }
}

TEST_F(WindowTest, TheGrayGraySliderHasTheFocusAtFirst) {
  startUp();
  window_->activateWindow();
  // Focus is only reported once the window is active, so the test waits for activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  EXPECT_EQ(QApplication::focusWidget(), &window_->grayGraySlider);
}

TEST_F(WindowTest, TabMovesTheFocusThroughSlidersAndButtonsOnly) {
  startUp();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  window_->grayGraySlider.setFocus();
  std::vector<QWidget*> visited{window_->focusWidget()};
  // Six Tabs from the gray-gray slider pass the four sliders and two buttons and wrap back to the
  // start.
  for (int i = 0; i < 6; ++i) {
    QTest::keyClick(window_->focusWidget(), Qt::Key_Tab);
    visited.push_back(window_->focusWidget());
  }
  const std::vector<QWidget*> expected{&window_->grayGraySlider, &window_->blackGraySlider,
                                       &window_->speedSlider,    &window_->pictureSlider,
                                       &window_->pauseButton,    &window_->saveButton,
                                       &window_->grayGraySlider};
  EXPECT_EQ(visited, expected);
  // The display area takes no focus.
  EXPECT_EQ(window_->displayArea.focusPolicy(), Qt::NoFocus);
  // Tab is no Pause key.
  EXPECT_TRUE(DisplayState.Running);
}

TEST_F(WindowTest, ClosingTheWindowEndsTheProgram) {
  startUp();
  QTimer close;
  close.setSingleShot(true);
  // A zero-delay timer closes the window once the event loop is running.
  QObject::connect(&close, &QTimer::timeout, [this] { window_->close(); });
  close.start(0);
  // Only for a failure: without it the loop would run on.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(10000);
  // exec returning 0 rather than the guard's 1 shows that closing the window ended the loop.
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_FALSE(window_->isVisible());
}

}  // namespace
}  // namespace tftsim::test
