// An own picture in the window: opened from the menu, by Ctrl+O or by a drop, read and fitted as
// tftsim-render --fit cover does, shown and simulated in place of N.bmp until the Picture slider
// moves, saved as ~STEM.bmp; a file that cannot be read leaves what was shown.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QHelpEvent>
#include <QMimeData>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <functional>

#include "app/error_box.h"
#include "app/file_chooser.h"
#include "core/simulation_state.h"
#include "pictures/planes_transfer.h"
#include "pictures/result_file.h"
#include "pictures/source_picture.h"
#include "support/window_run.h"
#include "window_fixture.h"

namespace tftsim::test {
namespace {

// A wide picture in two colours, with a mark near its left edge that cover cuts away and an
// asymmetric block that it keeps: 400 x 120, whose centre 240 x 120 cover scales to 200 x 100.
QImage wideTestPicture() {
  // Cover keeps the 2:1 shape: 120 rows need 240 columns, so of the 400 it drops 80 on each side,
  // keeps columns 80 to 319, and scales by 100/120 down to 200 x 100.
  QImage picture(400, 120, QImage::Format_RGB32);
  picture.fill(qRgb(20, 60, 200));
  // The yellow mark covers columns 0 to 39, all left of column 80, so none of it may appear in the
  // fitted picture.
  for (int y = 10; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) picture.setPixel(x, y, qRgb(250, 250, 0));
  }
  // The red block, columns 170 to 199 and rows 30 to 89, lies inside the kept band and left of its
  // centre, so a result that is mirrored or shifted differs from the cover fit.
  for (int y = 30; y < 90; ++y) {
    for (int x = 170; x < 200; ++x) picture.setPixel(x, y, qRgb(240, 10, 10));
  }
  return picture;
}

QString tipOf(QWidget& widget) {
  // Hiding any shown tip first means isVisible afterwards reflects this event alone, not a tip
  // left open by an earlier call.
  QToolTip::hideText();
  const QPoint inside(widget.width() / 2, widget.height() / 2);
  // A ToolTip help event at the widget's centre makes Qt show the widget's tip as hovering would;
  // an empty string back means no tip was shown.
  QHelpEvent event(QEvent::ToolTip, inside, widget.mapToGlobal(inside));
  QApplication::sendEvent(&widget, &event);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Drops files on the window as a drag from a file manager ends, through Qt's own events.
void dropFiles(QWidget& target, const QList<QUrl>& urls) {
  // The mime data lives on this stack frame; sendEvent delivers synchronously, so both events are
  // handled before it is destroyed.
  QMimeData data;
  data.setUrls(urls);
  const QPoint at(400, 250);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &enter);
  // As with a real drag, a target that refuses the enter event gets no drop, so a widget that
  // takes no drops changes nothing.
  if (!enter.isAccepted()) return;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &drop);
}

class OwnPictureTest : public WindowTest {
 protected:
  // The fixture writes photo.png into the test folder and replaces the file dialog: each call
  // records its purpose and suggested name in chooserCalls_ and returns chosen_ at once, which is
  // empty until a test sets it.
  OwnPictureTest() {
    photoPath_ = inFolder("photo.png");
    EXPECT_TRUE(wideTestPicture().save(photoPath_, "PNG"));
    FileChooser::setChooser([this](FileChooser::Purpose purpose, const QString&, const QString&,
                                   const QString& suggested) {
      chooserCalls_.push_back({purpose, suggested});
      return chosen_;
    });
  }
  // Resetting to an empty chooser stops later tests from calling a lambda that captures this
  // destroyed fixture.
  ~OwnPictureTest() override { FileChooser::setChooser({}); }

  std::string photo() const { return QFile::encodeName(photoPath_).toStdString(); }
  // What tftsim-render --fit cover makes of the file.
  SourcePicture covered() const { return readSourcePicture(photo(), PictureFit::Cover); }

  QString photoPath_;
  QString chosen_;
  struct ChooserCall {
    FileChooser::Purpose purpose;
    QString suggested;
  };
  std::vector<ChooserCall> chooserCalls_;
};

struct OpenCase {
  const char* name;
  // The callback gets the fixture, the window and photo.png's path, so each case can open the
  // picture its own way.
  std::function<void(OwnPictureTest&, MainWindow&, const QString&)> open;
};

class OpeningAPicture : public OwnPictureTest, public testing::WithParamInterface<OpenCase> {
 public:
  void setChosen(const QString& path) { chosen_ = path; }
};

// Every opening route must end in the same state: SourcePlanes equal to the cover fit, the top
// surface holding it, and PerceivedPlanes equal to a default-setting run on it.
TEST_P(OpeningAPicture, ShowsItCoverFittedInEveryRowAndModelsIt) {
  startUp();
  setChosen(photoPath_);
  GetParam().open(*this, *window_, photoPath_);
  ASSERT_TRUE(errors_.empty()) << errors_.front() << " " << errorDetails_.front();

  const SourcePicture expected = covered();
  EXPECT_EQ(SourcePlanes, expected.planes.toColourPlanes());
  EXPECT_TRUE(holds(window_->display().Surfaces[0].get(), imageOfPlanes(expected.planes)));
  Rendering rendering;
  simulate(expected.planes.toColourPlanes(), ModelSetting{}, rendering);
  EXPECT_EQ(PerceivedPlanes, rendering.perceived);
  EXPECT_EQ(window_->windowTitle(), "TFT - photo.png");
  const QString tip = tipOf(window_->pictureSlider);
  EXPECT_TRUE(tip.startsWith("Picture: shows photo.png, scaled and cut to 200 x 100"))
      << tip.toStdString();
  // The tip must name the current folder in full even in the CommandLine case, which opens the
  // file by a relative path.
  EXPECT_TRUE(tip.contains(QDir::currentPath())) << tip.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Window, OpeningAPicture,
    testing::Values(OpenCase{"CtrlO",
                             [](OwnPictureTest&, MainWindow& window, const QString&) {
                               // A window's shortcut works while the window is the active one.
                               window.activateWindow();
                               ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
                               // Ctrl+O is sent to a child slider, not to the window itself, so
                               // the window's shortcut must fire while a child has the key.
                               QTest::keyClick(&window.grayGraySlider, Qt::Key_O,
                                               Qt::ControlModifier);
                             }},
                    OpenCase{"Drop",
                             [](OwnPictureTest&, MainWindow& window, const QString& path) {
                               // The first URL is not a local file; the drop must pass over it and
                               // open the local file that follows.
                               dropFiles(window, {QUrl(QStringLiteral("https://example.org/x.png")),
                                                  QUrl::fromLocalFile(path)});
                             }},
                    OpenCase{"DropOnTheDisplayArea",
                             [](OwnPictureTest&, MainWindow& window, const QString& path) {
                               dropFiles(window.displayArea, {QUrl::fromLocalFile(path)});
                             }},
                    OpenCase{"CommandLine",
                             [](OwnPictureTest&, MainWindow& window, const QString& path) {
                               // The path is made relative to the current folder, as one typed on
                               // a command line would be.
                               window.openPicture(
                                   QFile::encodeName(
                                       QDir(QDir::currentPath()).relativeFilePath(path))
                                       .toStdString());
                             }}),
    [](const testing::TestParamInfo<OpenCase>& info) { return info.param.name; });

TEST_F(OwnPictureTest, SaveWritesItAsTildeStemBmpAndThePictureSliderGoesBack) {
  startUp();
  window_->openPicture(photo());
  window_->saveButton.click();
  ASSERT_TRUE(errors_.empty());
  Rendering rendering;
  simulate(covered().planes.toColourPlanes(), ModelSetting{}, rendering);
  // The saved bytes must equal buildResultFile of a fresh run on the cover fit, byte for byte.
  QFile saved(inFolder("~photo.bmp"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray bytes = saved.readAll();
  const ResultFileBytes expected = buildResultFile(rendering.perceived);
  EXPECT_EQ(bytes, QByteArray(reinterpret_cast<const char*>(expected.data()), expected.size()));
  // The own picture's stem names the file, so no file named by the picture number may appear.
  EXPECT_FALSE(QFile::exists(inFolder("~1.bmp")));
  EXPECT_TRUE(window_->lastSave() && window_->lastSave()->pictureName == "photo.png");

  // One step right on the Picture slider leaves the own picture: number 2, its sample in the top
  // row, the plain title, and ~2.bmp on the next Save.
  QTest::keyClick(&window_->pictureSlider, Qt::Key_Right);
  EXPECT_EQ(SimulationState.PictureNumber, 2);
  EXPECT_TRUE(holds(window_->display().Surfaces[0].get(), samplePicture(2)));
  EXPECT_EQ(window_->windowTitle(), "TFT");
  window_->saveButton.click();
  EXPECT_TRUE(QFile::exists(inFolder("~2.bmp")));
}

// Whatever is wrong with the file, the box names it and says why; the picture shown before stays.
struct UnreadableCase {
  const char* name;
  std::function<QString(const QString& folder)> make;  // the file's path
  const char* message;
  const char* cause;  // in the detail, after "Cannot read PATH: "
};

class AnUnreadablePicture : public OwnPictureTest,
                            public testing::WithParamInterface<UnreadableCase> {};

TEST_P(AnUnreadablePicture, IsReportedWithTheFileAndLeavesWhatWasShown) {
  startUp();
  window_->openPicture(photo());
  // copy() takes the pixels out of the surface, so a later redraw cannot change this snapshot
  // before the comparison.
  const QImage shown = window_->display().Surfaces[0]->image().copy();
  const ColourPlanes planes = SourcePlanes;
  const QString path = GetParam().make(folder_.path());

  // Exactly one error must follow, and its detail must give the path as passed, then the cause.
  reportingErrors([&] { window_->openPicture(QFile::encodeName(path).toStdString()); });
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], GetParam().message);
  EXPECT_EQ(errorDetails_[0], ("Cannot read " + path + ": " + GetParam().cause).toStdString());
  // Surface, source planes and title must all still be those of photo.png, so a failed open
  // changes none of them.
  EXPECT_EQ(window_->display().Surfaces[0]->image(), shown);
  EXPECT_EQ(SourcePlanes, planes);
  EXPECT_EQ(window_->windowTitle(), "TFT - photo.png");
}

// The path is returned so a case's make can end with this call; a failed open is recorded as a
// test failure but does not stop the case, and the path still comes back.
QString writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

INSTANTIATE_TEST_SUITE_P(
    Window, AnUnreadablePicture,
    testing::Values(
        UnreadableCase{"Missing", [](const QString& folder) { return folder + "/gone.jpg"; },
                       "File not found.", "File not found."},
        UnreadableCase{"NotAPicture",
                       [](const QString& folder) {
                         // The name ends in .jpg but the bytes are text, so the error comes from
                         // the content and not from the file's name.
                         return writeFile(folder + "/notes.jpg", "just some words\n");
                       },
                       "Bitmap image is not valid, nor a picture of any other format read here.",
                       "Bitmap image is not valid, nor a picture of any other format read here."},
        UnreadableCase{"TruncatedPng",
                       [](const QString& folder) {
                         // The first 300 bytes of the valid photo keep the PNG signature but cut
                         // off the image data, which gives the read error expected for this case.
                         QFile whole(folder + "/photo.png");
                         EXPECT_TRUE(whole.open(QIODevice::ReadOnly));
                         return writeFile(folder + "/cut.png", whole.readAll().left(300));
                       },
                       "PNG image cannot be read: Unable to read image data.",
                       "PNG image cannot be read: Unable to read image data."},
        UnreadableCase{"AFolder",
                       [](const QString& folder) {
                         // The folder does exist, so opening it must fail as a folder, not as a
                         // missing file.
                         EXPECT_TRUE(QDir(folder).mkdir("album"));
                         return folder + "/album";
                       },
                       "File access denied: it is a folder.",
                       "File access denied: it is a folder."}),
    [](const testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tftsim::test

namespace tftsim::test {
namespace {

// Clicks Save, then cuts Save's tip from its "Last saved" line on, leaving out the fixed
// description that comes first.
QString saveTipAfterASave(MainWindow& window) {
  window.saveButton.click();
  const QString tip = tipOf(window.saveButton);
  return tip.mid(tip.indexOf("\nLast saved: "));
}

// Save's tooltip says what the last Save wrote from what: the own picture, and what else was in
// force, the panel file in place of the sliders' positions.
TEST_F(OwnPictureTest, TheSaveTipSaysWhatWasInForce) {
  startUp();
  window_->openPicture(photo());
  // Overdrive is set to 50 so that the last-save line must list it after the two sliders.
  window_->setOverdrive(50);
  EXPECT_TRUE(tipOf(window_->saveButton)
                  .startsWith("Save: writes the perceived picture (the middle row) as ~photo.bmp, "
                              "a 200 x 100 BMP"));
  // The slider values in the expected text are those the window starts with; the trailing "at "
  // leaves the rest of the line unchecked.
  EXPECT_TRUE(saveTipAfterASave(*window_).startsWith(
      "\nLast saved: ~photo.bmp, the perceived picture of photo.png at Speed 5, Gray-Gray 7, "
      "Black-Gray 8, overdrive 50 %, at "))
      << saveTipAfterASave(*window_).toStdString();

  // The panel file gives a name and two values; once it is loaded, the tip must name the panel in
  // place of the Gray-Gray and Black-Gray positions.
  QFile panel(inFolder("office.json"));
  ASSERT_TRUE(panel.open(QIODevice::WriteOnly));
  panel.write(R"({"name": "office-ips", "gray_gray": 10, "black_gray": 4})");
  panel.close();
  window_->loadPanel(QFile::encodeName(inFolder("office.json")).toStdString());
  // With a duty of 25 the line must say strobed 25 %, and the overdrive set before the panel no
  // longer appears in it.
  window_->setDuty(25);
  EXPECT_TRUE(saveTipAfterASave(*window_).startsWith(
      "\nLast saved: ~photo.bmp, the perceived picture of photo.png at Speed 5, panel office-ips, "
      "strobed 25 %, at "))
      << saveTipAfterASave(*window_).toStdString();
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
}  // namespace tftsim::test
