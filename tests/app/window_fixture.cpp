/*
 * Sets up and tears down the state each window test runs in. The constructor resets the two global
 * state records, copies the ten sample pictures into a new temporary folder, makes that folder the
 * current directory and routes error boxes into the fixture's lists, and only then builds the
 * window, so the window starts against that folder and state. The destructor destroys the window
 * first, then clears the presenter and restores the previous directory.
 */
#include "window_fixture.h"

#include <QDir>
#include <QFile>

#include "app/error_box.h"
#include "core/simulation_state.h"
#include "display/display_state.h"
#include "pictures/bmp_reader.h"

namespace tftsim::test {
namespace {

QString samplePath(int number) { return QStringLiteral(TFTSIM_PICTURES_DIR "/%1.bmp").arg(number); }

}  // namespace

QImage samplePicture(int number) {
  return readBmpFile(samplePath(number)).convertToFormat(QImage::Format_RGB32);
}

// The sizes are compared first, so the pixel loop never reads outside either image.
testing::AssertionResult holds(const PictureSurface* surface, const QImage& picture) {
  if (surface == nullptr) return testing::AssertionFailure() << "no surface";
  if (surface->image().size() != picture.size()) {
    return testing::AssertionFailure()
           << "surface is " << surface->width() << "x" << surface->height();
  }
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (surface->image().pixel(x, y) != picture.pixel(x, y)) {
        return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
      }
    }
  }
  return testing::AssertionSuccess();
}

// previousFolder_ is read in the initialiser list, before the directory changes.
WindowTest::WindowTest() : previousFolder_(QDir::currentPath()) {
  SimulationState = SimulationStateRecord{};
  DisplayState = DisplayStateRecord{};
  EXPECT_TRUE(folder_.isValid());
  for (int number = 1; number <= 10; ++number) {
    // The copies use full paths, so they do not depend on the current directory.
    EXPECT_TRUE(QFile::copy(samplePath(number), inFolder(QString::number(number) + ".bmp")));
  }
  QDir::setCurrent(folder_.path());
  ErrorBox::setPresenter([this](const QString& title, const QString& text, const QString& detail) {
    errorTitles_.push_back(title.toStdString());
    errors_.push_back(text.toStdString());
    errorDetails_.push_back(detail.toStdString());
  });
  window_ = std::make_unique<MainWindow>();
}

WindowTest::~WindowTest() {
  // The window goes while the recording presenter is still in place.
  window_.reset();
  ErrorBox::setPresenter({});
  QDir::setCurrent(previousFolder_);
}

void WindowTest::startUp() { window_->show(); }

QString WindowTest::inFolder(const QString& name) const { return folder_.filePath(name); }

}  // namespace tftsim::test
