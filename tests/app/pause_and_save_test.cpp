/*
 * Tests the pause button and the Save button of MainWindow through the WindowTest fixture, which
 * records each error box in errors_ and the text below it in errorDetails_. The pause holds
 * DisplayState.Running false while a mouse button or key is held on the button. It must end as
 * soon as the release can no longer reach the button, and when it ends on deactivation it must be
 * drawn once. Save writes buildResultFile(PerceivedPlanes) to "~N.bmp" in the fixture's folder,
 * where N is the picture that was actually simulated. Most tests call startUp() first, and those
 * that must see an unshown window leave it out.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTest>

#include "core/simulation_state.h"
#include "display/display_state.h"
#include "pictures/result_file.h"
#include "window_fixture.h"

namespace tftsim::test {
namespace {

// Sends a space key event directly, since the last constructor argument marks it as an
// auto-repeat; the held-key tests use this to build the release/press pairs that the keyboard
// sends while a key is held.
void sendKey(QWidget& widget, QEvent::Type type, bool autoRepeat) {
  QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), autoRepeat);
  QCoreApplication::sendEvent(&widget, &key);
}

TEST_F(WindowTest, PauseHoldsWhileTheMouseButtonIsDown) {
  startUp();
  // Cleared so that the next expectation sees only what the press sets.
  DisplayState.RedrawNeeded = false;
  QTest::mousePress(&window_->pauseButton, Qt::LeftButton);
  EXPECT_FALSE(DisplayState.Running);
  EXPECT_TRUE(DisplayState.RedrawNeeded);
  DisplayState.RedrawNeeded = false;
  QTest::mouseRelease(&window_->pauseButton, Qt::LeftButton);
  EXPECT_TRUE(DisplayState.Running);
  EXPECT_TRUE(DisplayState.RedrawNeeded);
  EXPECT_EQ(window_->recomputeCount(), 3);
}

// Repeats arrive as a release then a press, both marked auto-repeat; only the final release, not
// marked, may end the pause.
TEST_F(WindowTest, PauseHoldsWhileAKeyIsDownThroughItsRepeats) {
  startUp();
  sendKey(window_->pauseButton, QEvent::KeyPress, false);
  EXPECT_FALSE(DisplayState.Running);
  for (int i = 0; i < 3; ++i) {
    sendKey(window_->pauseButton, QEvent::KeyRelease, true);
    sendKey(window_->pauseButton, QEvent::KeyPress, true);
    EXPECT_FALSE(DisplayState.Running);
  }
  // Cleared after the repeats so the check below proves that the real release asks for a redraw.
  DisplayState.RedrawNeeded = false;
  sendKey(window_->pauseButton, QEvent::KeyRelease, false);
  EXPECT_TRUE(DisplayState.Running);
  EXPECT_TRUE(DisplayState.RedrawNeeded);
}

// A key pressed and released where the keyboard focus is at the time, as the keyboard sends it.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // Sent to whatever holds the focus at that moment, so when a key moves the focus its release
  // lands on the new widget, as it would from a real keyboard.
  QTest::keyPress(QApplication::focusWidget(), key, modifiers);
}
void releaseKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyRelease(QApplication::focusWidget(), key, modifiers);
}

// Each case holds the pause with a key or a mouse button and then takes away the place its
// release would go to; the pause must end there and then.
struct LostReleaseCase {
  // Name printed by gtest and used in the test name.
  const char* name;
  void (*act)(MainWindow& window);
  // Gives gtest a readable value to print; without it gtest would dump the struct's raw bytes,
  // including the function pointer.
  friend void PrintTo(const LostReleaseCase& c, std::ostream* out) { *out << c.name; }
};

class PauseWithoutItsRelease : public WindowTest,
                               public testing::WithParamInterface<LostReleaseCase> {};

// The window is activated and waited for so that focus moves and deactivation behave as they would
// on screen. After each case the pause must have ended and the focus must be off the pause button.
TEST_P(PauseWithoutItsRelease, EndsWhenTheReleaseCanNoLongerCome) {
  startUp();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  GetParam().act(*window_);
  EXPECT_TRUE(DisplayState.Running);
  EXPECT_NE(QApplication::focusWidget(), &window_->pauseButton);
}

INSTANTIATE_TEST_SUITE_P(
    Window, PauseWithoutItsRelease,
    testing::Values(LostReleaseCase{"ShiftTabTwiceFromSave",
                                    [](MainWindow& window) {
                                      // Each round presses Shift, then Backtab with Shift, and
                                      // releases both; the Backtab release goes to the widget that
                                      // took the focus, not to the one its press reached.
                                      window.saveButton.setFocus();
                                      for (int i = 0; i < 2; ++i) {
                                        pressKey(Qt::Key_Shift, Qt::ShiftModifier);
                                        pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
                                        releaseKey(Qt::Key_Backtab, Qt::ShiftModifier);
                                        releaseKey(Qt::Key_Shift);
                                      }
                                    }},
                    LostReleaseCase{"RightArrowOnPause",
                                    [](MainWindow& window) {
                                      // The case expects the arrow to carry the focus off the
                                      // pause button, so the arrow's release does not come back to
                                      // it.
                                      window.pauseButton.setFocus();
                                      pressKey(Qt::Key_Right);
                                      releaseKey(Qt::Key_Right);
                                    }},
                    LostReleaseCase{"ClickElsewhereWhileAKeyIsHeld",
                                    [](MainWindow& window) {
                                      window.pauseButton.setFocus();
                                      pressKey(Qt::Key_Space);
                                      // ASSERT in a lambda returns only from the lambda; the
                                      // failure is still recorded for the test.
                                      ASSERT_FALSE(DisplayState.Running);
                                      // The click gives the slider the focus, so the space release
                                      // below goes to the slider and not to the pause button.
                                      QTest::mouseClick(&window.grayGraySlider, Qt::LeftButton);
                                      releaseKey(Qt::Key_Space);
                                    }},
                    LostReleaseCase{"WindowDeactivatedWhileTheMouseHoldsIt",
                                    [](MainWindow& window) {
                                      // The mouse button stays down on the pause button; once
                                      // another top-level window becomes active the release has no
                                      // way back to it.
                                      QTest::mousePress(&window.pauseButton, Qt::LeftButton);
                                      ASSERT_FALSE(DisplayState.Running);
                                      // A local window, destroyed when the lambda returns, which
                                      // is enough to take activation from the main window.
                                      QWidget other;
                                      other.show();
                                      other.activateWindow();
                                      ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
                                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// While the window is inactive no frame comes; the pause that ended as it became inactive must
// still be drawn, or the middle row would stay sharp for as long as the window is inactive.
TEST_F(WindowTest, APauseThatEndsOnDeactivationIsDrawnOnce) {
  startUp();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  // No frame from the timer here: only what the deactivation draws.
  window_->frameTimer().setEnabled(false);
  QTest::mousePress(&window_->pauseButton, Qt::LeftButton);
  // One tick while paused draws the sharp source into the back surface's middle band, rows 100 to
  // 199.
  window_->display().tick();
  const PictureSurface& back = window_->displayArea.backSurface();
  const QImage sharp = back.image().copy(0, 100, 200, 100);
  ASSERT_EQ(sharp, window_->display().Surfaces[0]->image());
  // Taken so the expectation below can demand exactly one more present.
  const auto presents = window_->displayArea.presentCount();

  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  ASSERT_TRUE(DisplayState.Running);
  // Exactly one present comes from the deactivation, and it consumes the redraw request.
  EXPECT_EQ(window_->displayArea.presentCount(), presents + 1);
  EXPECT_FALSE(DisplayState.RedrawNeeded);
  // The perceived picture again, at its offset.
  const int offset = SimulationState.Speed / 2;
  EXPECT_EQ(back.image().copy(offset, 100, 200 - offset, 100),
            window_->display().Surfaces[1]->image().copy(0, 0, 200 - offset, 100));
}

// Returns an empty array when the file cannot be opened, so a missing result never equals a real
// one.
QByteArray contentsOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes a Save should produce, built from the same PerceivedPlanes the window holds, for a
// byte-for-byte comparison.
QByteArray perceivedPictureFile() {
  const ResultFileBytes bytes = buildResultFile(PerceivedPlanes);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

TEST_F(WindowTest, SaveWritesTheSimulatedPicture) {
  startUp();
  QTest::mouseClick(&window_->saveButton, Qt::LeftButton);
  const QByteArray saved = contentsOf(inFolder("~1.bmp"));
  // The size is checked before the contents so that a wrong length is reported on its own.
  EXPECT_EQ(saved.size(), 60054);
  EXPECT_TRUE(saved == perceivedPictureFile());
  EXPECT_TRUE(errors_.empty());
}

// Key_End takes the picture slider to 10. The older ~10.bmp must be replaced, and no ~1.bmp may
// appear, which shows the name comes from the picture number.
TEST_F(WindowTest, SaveNamesTheFileAfterThePictureAndReplacesAnOldOne) {
  startUp();
  QTest::keyClick(&window_->pictureSlider, Qt::Key_End);
  ASSERT_EQ(SimulationState.PictureNumber, 10);
  QFile old(inFolder("~10.bmp"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("an older result");
  old.close();
  window_->saveButton.click();
  EXPECT_TRUE(contentsOf(inFolder("~10.bmp")) == perceivedPictureFile());
  EXPECT_FALSE(QFileInfo::exists(inFolder("~1.bmp")));
  EXPECT_TRUE(errors_.empty());
}

TEST_F(WindowTest, SaveOverAFolderShowsFileAccessDeniedAndLeavesIt) {
  startUp();
  // A folder with the result's name blocks the write.
  ASSERT_TRUE(QDir(folder_.path()).mkdir("~1.bmp"));
  window_->saveButton.click();
  EXPECT_EQ(errors_, std::vector<std::string>{"File access denied."});
  EXPECT_TRUE(QFileInfo(inFolder("~1.bmp")).isDir());
  // The program goes on: the next save, once the name is free, works.
  ASSERT_TRUE(QDir(folder_.path()).rmdir("~1.bmp"));
  // errors_ still holds only the first error, so the retry itself reports nothing.
  window_->saveButton.click();
  EXPECT_TRUE(contentsOf(inFolder("~1.bmp")) == perceivedPictureFile());
  EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(WindowTest, SaveWithoutASimulatedPictureWritesNothingAndSaysWhy) {
  // Never shown: the display area has not initialised, so there are no picture surfaces.
  window_->saveButton.click();
  EXPECT_EQ(errors_, std::vector<std::string>{"No simulated picture to save."});
  // Hidden entries are included so that no "~" file of any kind escapes the check.
  EXPECT_TRUE(QDir(folder_.path()).entryList({"~*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST_F(WindowTest, SaveNamesTheResultAfterThePictureItWasComputedFrom) {
  // With 5.bmp gone, moving to picture 5 cannot load it; the display keeps picture 4, and the
  // result is named for 4.
  ASSERT_TRUE(QFile::remove(inFolder("5.bmp")));
  startUp();
  for (int i = 0; i < 4; ++i) QTest::keyClick(&window_->pictureSlider, Qt::Key_Right);
  ASSERT_EQ(SimulationState.PictureNumber, 5);
  // 5.bmp is missing, so picture 4 is still shown and was simulated.
  EXPECT_TRUE(holds(window_->display().Surfaces[0].get(), samplePicture(4)));
  window_->saveButton.click();
  EXPECT_TRUE(contentsOf(inFolder("~4.bmp")) == perceivedPictureFile());
  EXPECT_FALSE(QFileInfo::exists(inFolder("~5.bmp")));
  EXPECT_TRUE(errors_.empty());
}

// Until a picture has loaded the display shows no picture, so there is nothing to save: an
// earlier result of that name, or its absence, stays as it was.
struct NothingLoadedCase {
  const char* name;
  const char* earlierResult;  // the content of ~1.bmp before the Save; null for no file
  friend void PrintTo(const NothingLoadedCase& c, std::ostream* out) { *out << c.name; }
};

class SaveWithNoPictureLoaded : public WindowTest,
                                public testing::WithParamInterface<NothingLoadedCase> {};

// With all ten pictures removed nothing ever loads. Both saves, before and after a Right key, must
// report the same message, so errors_ holds two equal entries.
TEST_P(SaveWithNoPictureLoaded, SaysSoAndLeavesTheFileAlone) {
  for (int number = 1; number <= 10; ++number) {
    ASSERT_TRUE(QFile::remove(inFolder(QString::number(number) + ".bmp")));
  }
  const char* earlier = GetParam().earlierResult;
  if (earlier != nullptr) {
    QFile file(inFolder("~1.bmp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(earlier);
  }
  startUp();
  window_->saveButton.click();
  QTest::keyClick(&window_->pictureSlider, Qt::Key_Right);
  window_->saveButton.click();
  EXPECT_EQ(errors_,
            std::vector<std::string>(2, "No picture has loaded: there is nothing to save."));
  if (earlier != nullptr) {
    EXPECT_EQ(contentsOf(inFolder("~1.bmp")), QByteArray(earlier));
  }
  // Either the earlier file alone, unchanged, or no "~" file at all.
  const QStringList expected = earlier != nullptr ? QStringList{"~1.bmp"} : QStringList{};
  EXPECT_EQ(QDir(folder_.path()).entryList({"~*"}, QDir::AllEntries | QDir::Hidden), expected);
}

INSTANTIATE_TEST_SUITE_P(Window, SaveWithNoPictureLoaded,
                         testing::Values(NothingLoadedCase{"AnEarlierResult", "a good result"},
                                         NothingLoadedCase{"NoFile", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each case makes an error in the folder; the box keeps the message and names below it the
// file, in the current folder, and the cause.
struct NamedErrorCase {
  const char* name;
  void (*act)(MainWindow& window, const QString& folder);
  const char* message;
  // The %1 is filled with QDir::currentPath(), so each case expects its file to be named under the
  // current folder.
  const char* detail;  // "%1" for the folder
  friend void PrintTo(const NamedErrorCase& c, std::ostream* out) { *out << c.name; }
};

class ErrorBelowItsMessage : public WindowTest,
                             public testing::WithParamInterface<NamedErrorCase> {};

// Truncate makes the file hold exactly these bytes even if it was longer; the ASSERT returns only
// from this helper.
void writeInto(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// No startUp here: each case shows the window itself, at the point its error needs. Exactly one
// error box is expected.
TEST_P(ErrorBelowItsMessage, NamesTheFileAndTheCause) {
  GetParam().act(*window_, folder_.path());
  ASSERT_EQ(errors_, std::vector<std::string>{GetParam().message});
  EXPECT_EQ(errorDetails_,
            std::vector<std::string>{
                QString::fromLatin1(GetParam().detail).arg(QDir::currentPath()).toStdString()});
}

INSTANTIATE_TEST_SUITE_P(
    Window, ErrorBelowItsMessage,
    testing::Values(NamedErrorCase{"ADamagedPictureAtStartUp",
                                   [](MainWindow& window, const QString& folder) {
                                     // Overwritten before the first show, so the start-up load of
                                     // picture 1 fails.
                                     writeInto(folder + "/1.bmp", "not a picture");
                                     window.show();
                                   },
                                   "Bitmap image is not valid.",
                                   "Cannot read %1/1.bmp: Bitmap image is not valid."},
                    NamedErrorCase{"ATruncatedPictureChosen",
                                   [](MainWindow& window, const QString& folder) {
                                     QFile picture(folder + "/2.bmp");
                                     // Cuts 2.bmp to 5000 bytes, so it is read only when the
                                     // slider moves to it.
                                     ASSERT_TRUE(picture.resize(5000));
                                     window.show();
                                     // The press alone: its release, which ends the move, loads
                                     // once more.
                                     QTest::keyPress(&window.pictureSlider, Qt::Key_Right);
                                   },
                                   "Bitmap image is truncated.",
                                   "Cannot read %1/2.bmp: Bitmap image is truncated."},
                    NamedErrorCase{"AFolderInTheWayOfSave",
                                   [](MainWindow& window, const QString& folder) {
                                     window.show();
                                     ASSERT_TRUE(QDir(folder).mkdir("~1.bmp"));
                                     window.saveButton.click();
                                   },
                                   "File access denied.",
                                   "Cannot write %1/~1.bmp: a folder of that name is in the way."},
                    NamedErrorCase{"AFullDiskOnSave",
                                   [](MainWindow& window, const QString& folder) {
                                     window.show();
                                     // Every write to /dev/full fails with "no space left on
                                     // device", so the save meets a full disk.
                                     ASSERT_TRUE(QFile::link("/dev/full", folder + "/~1.bmp"));
                                     window.saveButton.click();
                                   },
                                   "Disk full.", "Cannot write %1/~1.bmp: Disk full."},
                    NamedErrorCase{"SaveWithNoPictureLoaded",
                                   [](MainWindow& window, const QString& folder) {
                                     // No picture can load, so the detail names the range of files
                                     // the window reads.
                                     for (int number = 1; number <= 10; ++number) {
                                       ASSERT_TRUE(QFile::remove(
                                           folder + QStringLiteral("/%1.bmp").arg(number)));
                                     }
                                     window.show();
                                     window.saveButton.click();
                                   },
                                   "No picture has loaded: there is nothing to save.",
                                   "The window reads 1.bmp to 10.bmp from the folder %1."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tftsim::test
