#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTest>

#include "core/simulation_state.h"
#include "pictures/result_file.h"
#include "window_fixture.h"

namespace tftsim::test {
namespace {

void sendKey(QWidget& widget, QEvent::Type type, bool autoRepeat) {
  QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), autoRepeat);
  QCoreApplication::sendEvent(&widget, &key);
}

TEST_F(WindowTest, PauseHoldsWhileTheMouseButtonIsDown) {
  startUp();
  SimulationState.RedrawNeeded = false;
  QTest::mousePress(&window_->Button1, Qt::LeftButton);
  EXPECT_FALSE(SimulationState.Running);
  EXPECT_TRUE(SimulationState.RedrawNeeded);
  SimulationState.RedrawNeeded = false;
  QTest::mouseRelease(&window_->Button1, Qt::LeftButton);
  EXPECT_TRUE(SimulationState.Running);
  EXPECT_TRUE(SimulationState.RedrawNeeded);
  EXPECT_EQ(window_->recomputeCount(), 3);
}

TEST_F(WindowTest, PauseHoldsWhileAKeyIsDownThroughItsRepeats) {
  startUp();
  sendKey(window_->Button1, QEvent::KeyPress, false);
  EXPECT_FALSE(SimulationState.Running);
  for (int i = 0; i < 3; ++i) {
    sendKey(window_->Button1, QEvent::KeyRelease, true);
    sendKey(window_->Button1, QEvent::KeyPress, true);
    EXPECT_FALSE(SimulationState.Running);
  }
  SimulationState.RedrawNeeded = false;
  sendKey(window_->Button1, QEvent::KeyRelease, false);
  EXPECT_TRUE(SimulationState.Running);
  EXPECT_TRUE(SimulationState.RedrawNeeded);
}

QByteArray contentsOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray perceivedPictureFile() {
  const ResultFileBytes bytes = buildResultFile(PerceivedPlanes);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

TEST_F(WindowTest, SaveWritesTheSimulatedPicture) {
  startUp();
  QTest::mouseClick(&window_->Button2, Qt::LeftButton);
  const QByteArray saved = contentsOf(inFolder("~1.bmp"));
  EXPECT_EQ(saved.size(), 60054);
  EXPECT_TRUE(saved == perceivedPictureFile());
  EXPECT_TRUE(errors_.empty());
}

TEST_F(WindowTest, SaveNamesTheFileAfterThePictureAndReplacesAnOldOne) {
  startUp();
  QTest::keyClick(&window_->TrackBar5, Qt::Key_End);
  ASSERT_EQ(SimulationState.PictureNumber, 10);
  QFile old(inFolder("~10.bmp"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("an older result");
  old.close();
  window_->Button2.click();
  EXPECT_TRUE(contentsOf(inFolder("~10.bmp")) == perceivedPictureFile());
  EXPECT_FALSE(QFileInfo::exists(inFolder("~1.bmp")));
  EXPECT_TRUE(errors_.empty());
}

TEST_F(WindowTest, SaveOverAFolderShowsFileAccessDeniedAndLeavesIt) {
  startUp();
  ASSERT_TRUE(QDir(folder_.path()).mkdir("~1.bmp"));
  window_->Button2.click();
  EXPECT_EQ(errors_, std::vector<std::string>{"File access denied."});
  EXPECT_TRUE(QFileInfo(inFolder("~1.bmp")).isDir());
  // The program goes on: the next save, once the name is free, works.
  ASSERT_TRUE(QDir(folder_.path()).rmdir("~1.bmp"));
  window_->Button2.click();
  EXPECT_TRUE(contentsOf(inFolder("~1.bmp")) == perceivedPictureFile());
  EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(WindowTest, SaveWithoutASimulatedPictureWritesNothingAndSaysWhy) {
  // Never shown: the display area has not initialised, so there are no picture surfaces.
  window_->Button2.click();
  EXPECT_EQ(errors_, std::vector<std::string>{"No simulated picture to save."});
  EXPECT_TRUE(QDir(folder_.path()).entryList({"~*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

}  // namespace
}  // namespace tftsim::test
