// Actual size: the picture at its own pixels in the three rows, the model run at its size off the
// window's thread, the view driven by keys, Save writing ~STEM.png at that size; and a picture of
// 200 x 100, which shows and saves as it does without.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QMenu>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <chrono>
#include <functional>

#include "app/error_box.h"
#include "core/simulation_state.h"
#include "core/transition_table.h"
#include "pictures/picture_fit.h"
#include "pictures/planes_transfer.h"
#include "pictures/source_picture.h"
#include "support/literal_model.h"
#include "window_fixture.h"

namespace tftsim::test {
namespace {

// 420 x 150, different in every pixel: wider than a cover of 200 x 100 keeps, and not 2:1.
QImage ownPicture(int width = 420, int height = 150) {
  // Red follows the column, green the row and blue both, so a shift of a few columns or rows
  // changes the colours the comparisons below read.
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // For example x = 300, y = 10 gives red 300 % 256 = 44, green 30 and blue (42 * 40 + 10) %
      // 256 = 1690 % 256 = 154.
      picture.setPixel(x, y, qRgb(x % 256, (y * 3) % 256, (x / 7 * 40 + y) % 256));
    }
  }
  return picture;
}

// What the model defines for the planes at the window's settings in force.
PicturePlanes literalPerceived(const PicturePlanes& source) {
  // A copy of the window's state, so computing coefficients here leaves the window's own record as
  // it was.
  SimulationStateRecord state = SimulationState;
  literal::computeCoefficients(state);
  // computeCoefficients runs first on the copy, and the table is then built from the state it
  // leaves.
  LevelTable table;
  literal::buildTransitionTable(state, table);
  PicturePlanes displayed(source.size());
  PicturePlanes perceived(source.size());
  // displayed is filled alongside, but only the perceived planes are compared by the tests.
  literal::simulateMotion(source, table, state.Speed, 0, 100, displayed, perceived);
  return perceived;
}

// Sends a tooltip help event to the widget's centre, as hovering there would, and returns the
// tip's text, or an empty string when no tip shows.
QString tipOf(QWidget& widget) {
  // Hides any earlier tip first, so a tip left visible by a previous call is not read as this
  // widget's.
  QToolTip::hideText();
  const QPoint inside(widget.width() / 2, widget.height() / 2);
  QHelpEvent event(QEvent::ToolTip, inside, widget.mapToGlobal(inside));
  QApplication::sendEvent(&widget, &event);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

PicturePlanes planesOfFile(const QString& path) {
  // Reads a file through the program's own reader, anchored top-left and with no model size given,
  // so saved and expected planes keep the file's size, e.g. 420 x 150.
  return readSourcePicture(QFile::encodeName(path).toStdString(), PictureFit::TopLeft,
                           ModelSize{std::nullopt})
      .planes;
}

class ActualSizeTest : public WindowTest {
 protected:
  // The window opens pictures by path, so the picture is written to the test folder first. Actual
  // size is turned on only once the picture is open.
  void openAtActualSize(const QImage& picture, const QString& name = QStringLiteral("wide.png")) {
    path_ = inFolder(name);
    ASSERT_TRUE(picture.save(path_, "PNG"));
    startUp();
    window_->openPicture(QFile::encodeName(path_).toStdString());
    window_->setActualSize(true);
  }
  bool waitForResult() {
    // Lets the event loop run until the window reports a result for its current settings, giving
    // up after 60 s with false.
    return QTest::qWaitFor([this] { return window_->nativeResultCurrent(); }, 60000);
  }
  // Waits for a frame drawn after now.
  bool waitForFrame() {
    // The first present after now may belong to a frame already under way; waiting for two more
    // makes sure one was drawn wholly after the call.
    const auto before = window_->displayArea.presentCount();
    return QTest::qWaitFor([&] { return window_->displayArea.presentCount() > before + 1; }, 10000);
  }
  // Where openAtActualSize wrote the picture; tests read it back to compute what they expect.
  QString path_;
};

TEST_F(ActualSizeTest, SavesThePerceivedPictureAtItsOwnSizeAsTheModelDefinesIt) {
  openAtActualSize(ownPicture());
  ASSERT_TRUE(window_->showsNativeRows());
  ASSERT_TRUE(waitForResult());
  window_->save();
  const PicturePlanes saved = planesOfFile(inFolder("~wide.png"));
  EXPECT_EQ(saved.size(), (PlaneSize{420, 150}));
  // The expected planes come from the file read back, not from ownPicture(), so both sides pass
  // through the same reader.
  const PicturePlanes expected = literalPerceived(planesOfFile(path_));
  int wrong = 0;
  // Counts every differing level instead of stopping at the first, so a failure tells how many are
  // wrong.
  for (std::size_t i = 0; i < expected.count(); ++i)
    wrong += saved.levels()[i] != expected.levels()[i];
  EXPECT_EQ(wrong, 0);
  // At actual size the result is written as PNG, with no BMP beside it.
  EXPECT_FALSE(QFile::exists(inFolder("~wide.bmp")));
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("TFT - wide.png, actual size"));
  EXPECT_TRUE(tipOf(window_->saveButton)
                  .startsWith("Save: writes the perceived picture (the middle row) as ~wide.png, "
                              "a 420 x 150 PNG,"))
      << tipOf(window_->saveButton).toStdString();
}

TEST_F(ActualSizeTest, SaveBeforeTheRunEndsWritesNothingAndKeepsTheFileBefore) {
  openAtActualSize(ownPicture());
  ASSERT_TRUE(waitForResult());
  // The first save's bytes stand for the result before the setting changes.
  window_->save();
  QFile file(inFolder("~wide.png"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();
  // A new setting: its run has not ended when the slider's handler returns.
  QTest::keyClick(&window_->speedSlider, Qt::Key_Right);
  // Checked before the event loop turns again, while the run for the new speed is still going.
  ASSERT_FALSE(window_->nativeResultCurrent());
  // Saving now throws rather than writing the earlier result under the new setting, and the file
  // keeps the first save's bytes.
  EXPECT_THROW(window_->save(), DetailedError);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
  file.close();
  ASSERT_TRUE(waitForResult());
  window_->save();
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Once the new run ends, saving writes the result for the changed speed, so the bytes differ.
  EXPECT_NE(file.readAll(), before);
}

// Row 0 the moving picture, 1 the perceived one Speed div 2 to the right, 2 the picture at rest,
// each a third of the area, at 1:1 from the top-left corner.
TEST_F(ActualSizeTest, RowsShowThePictureAndThePerceivedOneAtTheirOwnPixels) {
  openAtActualSize(ownPicture());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  // With a window 420 high, the display area settles 60 pixels lower, at 360: three rows of 120.
  window_->resize(900, 420);
  ASSERT_TRUE(waitForResult());
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_->displayArea.height() == 360; }, 10000));
  // A frame drawn after the resize, so the back surface holds the new layout.
  ASSERT_TRUE(waitForFrame());
  EXPECT_EQ(window_->displayArea.size(), QSize(900, 360));
  const QImage shown = window_->displayArea.backSurface().image();
  const QImage source = imageOfPlanes(planesOfFile(path_));
  const QImage perceived = imageOfPlanes(literalPerceived(planesOfFile(path_)));
  int wrong = 0;
  // Rows are 900 wide against the picture's 420, so x % 420 repeats the picture across. The middle
  // row starts at y 120 and the bottom one at 240.
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 900; ++x) {
      const QRgb rest = source.pixel(x % 420, y);
      // The perceived row is 2 pixels to the right, wrapped: x = 0 reads column (0 - 2 + 420) %
      // 420 = 418.
      const QRgb seen = perceived.pixel((x - 2 + 420) % 420, y);
      if (shown.pixel(x, 240 + y) != rest || shown.pixel(x, 120 + y) != seen) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  // The top row: the picture turned round by the position it has moved to, one tick behind.
  const int moved = window_->nativeRows().position();
  const QImage top = shown.copy(0, 0, 420, 120);
  bool found = false;
  // The frame may lag the position by up to three ticks of 5 pixels each, so four shifts are
  // tried, each wrapped into 0..419: moved = 3 and back = 1 give ((3 - 5) % 420 + 420) % 420 =
  // 418.
  for (int back = 0; back <= 3 && !found; ++back) {
    const int shift = ((moved - back * 5) % 420 + 420) % 420;
    bool same = true;
    for (int y = 0; y < 120 && same; ++y) {
      for (int x = 0; x < 420 && same; ++x)
        same = top.pixel(x, y) == source.pixel((x - shift + 420) % 420, y);
    }
    found = same;
  }
  EXPECT_TRUE(found);
}

struct KeyCase {
  const char* name;
  std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
  ViewZoom zoom;
  QPoint origin;
  const char* caption;
};

class ActualSizeKeys : public ActualSizeTest, public testing::WithParamInterface<KeyCase> {};

// At 800 x 360 the rows are 800 x 100: 1:1 shows 100 of the picture's 150 rows, fit 2:3.
TEST_P(ActualSizeKeys, PanAndZoomTheSharedView) {
  openAtActualSize(ownPicture());
  // At 800 x 360 the area is 300 high: rows of 100, which hold 100 of the picture's 150 rows at
  // 1:1.
  window_->resize(800, 360);
  ASSERT_TRUE(waitForResult());
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_->displayArea.height() == 300; }, 10000));
  // The keys are sent to the display area, so it takes the focus first.
  window_->displayArea.setFocus();
  for (const auto& [key, modifiers] : GetParam().keys) {
    QTest::keyClick(&window_->displayArea, key, modifiers);
  }
  // zoom and origin are read from the one view the rows share.
  EXPECT_EQ(window_->nativeRows().view().zoom(), GetParam().zoom);
  EXPECT_EQ(window_->nativeRows().view().origin(), GetParam().origin);
  EXPECT_EQ(window_->windowTitle().toStdString(),
            std::string("TFT - wide.png, actual size") + GetParam().caption);
}

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
// One pan step is 64 picture pixels at 1:1 and 32 at 2:1. Left from 0 wraps to 420 - 64 = 356, and
// a second Down stops at 150 - 100 = 50 instead of 128. Zooming out from 1:1 gives fit with the
// origin back at 0, 0. The caption adds " 2:1", " 4:1" or " fit", and nothing at 1:1.
INSTANTIATE_TEST_SUITE_P(
    Window, ActualSizeKeys,
    testing::Values(KeyCase{"RightPans", {{Qt::Key_Right, kNone}}, ViewZoom::One, {64, 0}, ""},
                    KeyCase{"LeftWraps", {{Qt::Key_Left, kNone}}, ViewZoom::One, {356, 0}, ""},
                    // 150 rows in 100: the lowest origin is 50.
                    KeyCase{"DownStopsAtTheLastRows",
                            {{Qt::Key_Down, kNone}, {Qt::Key_Down, kNone}},
                            ViewZoom::One,
                            {0, 50},
                            ""},
                    KeyCase{"ZoomInPansByFewerPixels",
                            {{Qt::Key_Plus, kCtrl}, {Qt::Key_Right, kNone}, {Qt::Key_Down, kNone}},
                            ViewZoom::Two,
                            {32, 32},
                            " 2:1"},
                    KeyCase{"CtrlEqualsZoomsInToo",
                            {{Qt::Key_Equal, kCtrl}, {Qt::Key_Equal, kCtrl}},
                            ViewZoom::Four,
                            {0, 0},
                            " 4:1"},
                    KeyCase{"ZoomOutToFitShowsTheWhole",
                            {{Qt::Key_Right, kNone}, {Qt::Key_Minus, kCtrl}},
                            ViewZoom::Fit,
                            {0, 0},
                            " fit"},
                    KeyCase{"BackToOneToOne",
                            {{Qt::Key_Minus, kCtrl}, {Qt::Key_Plus, kCtrl}},
                            ViewZoom::One,
                            {0, 0},
                            ""}),
    [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST_F(ActualSizeTest, TheFramesGoOnWhileALargeRunIsUnderWay) {
  // A 3840 x 2160 picture makes the run long enough for several ticks to fall inside it.
  openAtActualSize(ownPicture(3840, 2160), QStringLiteral("large.png"));
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  ASSERT_TRUE(waitForResult());
  // A new run: frames must come while it runs, the rows showing the result before it.
  std::uint64_t frames = 0;
  LiveDisplay::Clock::time_point last;
  LiveDisplay::Clock::duration longest{};
  // The observer gets each tick's start. The gap between consecutive starts is the longest wait
  // between frames; the first tick only sets last.
  window_->setTickObserver([&](LiveDisplay::Clock::time_point start, auto) {
    if (frames++ > 0) longest = std::max(longest, start - last);
    last = start;
  });
  const auto presentsBefore = window_->displayArea.presentCount();
  QTest::keyClick(&window_->speedSlider, Qt::Key_Right);
  // Confirms the run is under way, so the ticks counted below fall inside it.
  ASSERT_FALSE(window_->nativeResultCurrent());
  ASSERT_TRUE(waitForResult());
  // Cleared before frames, last and longest, which the observer captures by reference, go out of
  // scope.
  window_->setTickObserver({});
  // A figure for the record, not a goal: the machine's load decides it.
  RecordProperty(
      "longest_tick_interval_us",
      static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(longest).count()));
  // At least two ticks and two presents during the run show the display was not held up by it.
  EXPECT_GE(frames, 2u);
  EXPECT_GE(window_->displayArea.presentCount(), presentsBefore + 2);
}

// The model takes a speed of at most the picture's width.
TEST_F(ActualSizeTest, ASpeedPastThePicturesWidthIsRefusedAndLeavesNothingToSave) {
  // A picture 6 pixels wide, so two steps of the slider carry the speed past the width.
  openAtActualSize(ownPicture(6, 40), QStringLiteral("narrow.png"));
  ASSERT_TRUE(waitForResult());
  QTest::keyClick(&window_->speedSlider, Qt::Key_Right);
  // One step keeps the speed within the width, and nothing is reported.
  EXPECT_TRUE(errors_.empty());
  QTest::keyClick(&window_->speedSlider, Qt::Key_Right);
  // Said at the key's press and at its release, the end of the slider's track.
  ASSERT_FALSE(errors_.empty());
  // The message names the width, 6.
  EXPECT_NE(errors_.front().find('6'), std::string::npos) << errors_.front();
  EXPECT_FALSE(window_->nativeResultCurrent());
  // After a wait still no result exists, so no run started later for the refused speed.
  QTest::qWait(200);
  EXPECT_FALSE(window_->nativeResultCurrent());
  // With no current result, saving throws and no file is written.
  EXPECT_THROW(window_->save(), DetailedError);
  EXPECT_FALSE(QFile::exists(inFolder("~narrow.png")));
}

// Matches the action's whole text, mnemonic ampersand included, and gives null when no entry
// matches.
QAction* entry(const QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

TEST_F(ActualSizeTest, TheMenuTurnsActualSizeOnAndSetsTheZoom) {
  path_ = inFolder("wide.png");
  ASSERT_TRUE(ownPicture().save(path_, "PNG"));
  startUp();
  window_->openPicture(QFile::encodeName(path_).toStdString());
  // Opened through the window's own menu object, not by a key or a click.
  window_->displayMenu().popUp(QPoint(100, 100));
  QAction* actual = entry(*window_->displayMenu().menu(), "&Actual size");
  ASSERT_NE(actual, nullptr);
  EXPECT_FALSE(actual->isChecked());
  actual->trigger();
  EXPECT_TRUE(window_->showsNativeRows());
  // Closed and opened again, so the check is read from a fresh opening.
  window_->displayMenu().menu()->close();
  window_->displayMenu().popUp(QPoint(100, 100));
  const QMenu& menu = *window_->displayMenu().menu();
  EXPECT_TRUE(entry(menu, "&Actual size")->isChecked());
  QAction* zoom = entry(menu, "&Zoom");
  ASSERT_NE(zoom, nullptr);
  // Zoom is enabled only once actual size is on.
  ASSERT_TRUE(zoom->isEnabled());
  QAction* four = entry(*zoom->menu(), "&4:1");
  ASSERT_NE(four, nullptr);
  four->trigger();
  EXPECT_EQ(window_->nativeRows().view().zoom(), ViewZoom::Four);
}

TEST_F(ActualSizeTest, APictureOfTheWindowsSizeShowsAndSavesAsWithout) {
  startUp();
  // At startup the window shows its own picture 1. It fits the window, so turning actual size on
  // changes neither the rows, the title nor the size.
  window_->setActualSize(true);
  EXPECT_TRUE(window_->actualSize());
  EXPECT_FALSE(window_->showsNativeRows());
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("TFT"));
  // Gives a pending resize time to happen before the size is checked.
  QTest::qWait(50);
  EXPECT_EQ(window_->size(), QSize(800, 360));
  window_->save();
  // The save goes the usual way, a BMP, and no PNG.
  EXPECT_TRUE(QFile::exists(inFolder("~1.bmp")));
  EXPECT_EQ(QFile(inFolder("~1.bmp")).size(), 60054);
  EXPECT_FALSE(QFile::exists(inFolder("~1.png")));
}

TEST_F(ActualSizeTest, LeavingActualSizeGivesTheStoredLayoutBack) {
  openAtActualSize(ownPicture());
  ASSERT_TRUE(window_->showsNativeRows());
  window_->setActualSize(false);
  EXPECT_FALSE(window_->showsNativeRows());
  EXPECT_EQ(window_->size(), QSize(800, 360));
  // Equal minimum and maximum sizes: the window is fixed at its stored size again.
  EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
  EXPECT_EQ(window_->displayArea.geometry(), QRect(0, 60, 800, 360));
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("TFT - wide.png"));
}

}  // namespace
}  // namespace tftsim::test
