#pragma once

// A main window in a temporary folder holding copies of the sample pictures, with the program
// state as at start, and the error box replaced by a list of the texts it would show.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"

namespace tftsim::test {

/// The sample picture's pixels, as the program's reader decodes them, in Format_RGB32.
QImage samplePicture(int number);

/// Whether a surface holds exactly these pixels.
testing::AssertionResult holds(const PictureSurface* surface, const QImage& picture);

class WindowTest : public testing::Test {
 protected:
  WindowTest();
  ~WindowTest() override;

  /// Shows the window: the start-up sequence runs.
  void startUp();
  /// A path in the temporary folder, which is the current directory.
  QString inFolder(const QString& name) const;

  QTemporaryDir folder_;
  QString previousFolder_;
  std::vector<std::string> errors_;
  std::vector<std::string> errorTitles_;
  /// What each box shows below its message; empty where it shows the message alone.
  std::vector<std::string> errorDetails_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace tftsim::test
