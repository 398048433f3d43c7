/*
 * Checks how errors reach the user: the full stop added to a message, an exception thrown from an
 * event handler being shown while the program goes on, and the real message box's text, detail,
 * width, icon, title and button. The box tests rely on ErrorBox::show not returning while its box
 * is open. A zero-interval timer started just before show therefore fires during that wait. It
 * finds the visible QMessageBox among the top-level widgets, records it and clicks OK. An empty
 * presenter makes show use the real box, while a presenter set through setPresenter receives
 * title, text and detail instead.
 */
#include "app/error_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>
#include <string>
#include <vector>

#include "core/error.h"

namespace tftsim {
namespace {

struct FullStopCase {
  const char* name;
  const char* message;
  const char* shown;
};

class FullStopTest : public testing::TestWithParam<FullStopCase> {};

// The full stop goes only after a character above '.' in code order. '/' at 0x2F gets one, while
// '-' at 0x2D, ',' , ')' and the space do not. A message already ending in '.' and an empty one
// are left unchanged.
TEST_P(FullStopTest, IsAddedAfterACharacterThatSortsAfterIt) {
  EXPECT_EQ(messageWithFullStop(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, FullStopTest,
    testing::Values(FullStopCase{"ALetter", "Bitmap image is not valid",
                                 "Bitmap image is not valid."},
                    FullStopCase{"ALetterToo", "File access denied", "File access denied."},
                    FullStopCase{"ADigit", "I/O error 7", "I/O error 7."},
                    FullStopCase{"ASlash", "ends in a slash/", "ends in a slash/."},
                    FullStopCase{"AParenthesis", "Picture (1.bmp)", "Picture (1.bmp)"},
                    FullStopCase{"AFullStop", "Already ended.", "Already ended."},
                    FullStopCase{"AHyphen", "ends in a hyphen-", "ends in a hyphen-"},
                    FullStopCase{"AComma", "ends in a comma,", "ends in a comma,"},
                    FullStopCase{"ASpace", "ends in a space ", "ends in a space "},
                    FullStopCase{"ALetterBeyondAscii", "Größe", "Größe."},
                    FullStopCase{"Nothing", "", ""}),
    [](const auto& info) { return std::string("After") + info.param.name; });

class ThrowingObject final : public QObject {
 public:
  // Every event sent to this object throws, so each send below ends in the exception.
  bool event(QEvent*) override { throw Error("Bitmap image is not valid"); }
};

TEST(TftApplicationTest, ShowsAnErrorThatEscapesAnEventAndGoesOn) {
  std::vector<std::string> shown;
  ErrorBox::setPresenter([&shown](const QString& title, const QString& text, const QString&) {
    shown.push_back(title.toStdString() + ": " + text.toStdString());
  });
  ThrowingObject object;
  QEvent event(QEvent::User);
  // The send returns false after the error is shown, and a second send shows that the application
  // keeps handling events.
  EXPECT_FALSE(QCoreApplication::sendEvent(&object, &event));
  EXPECT_FALSE(QCoreApplication::sendEvent(&object, &event));
  // Reset before shown, which the presenter captures, goes out of scope.
  ErrorBox::setPresenter({});
  EXPECT_EQ(shown, (std::vector<std::string>{"tftsim_app_test: Bitmap image is not valid.",
                                             "tftsim_app_test: Bitmap image is not valid."}));
}

// What the real box showed for one error, closed at once through its OK button.
struct ShownBox {
  bool found = false;
  QString text, detail;
  int width = 0;
  // A title bar holds the title and an icon and three buttons of about two lines' height each.
  int titleBarWidth = 0;
  // The detail on one line.
  int detailWidth = 0;
};

ShownBox showInTheBox(const std::exception& error) {
  // An empty presenter makes show use the real box.
  ErrorBox::setPresenter({});
  ShownBox seen;
  QTimer examine;
  QObject::connect(&examine, &QTimer::timeout, [&seen] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box == nullptr || !box->isVisible()) continue;
      // Widths are measured with the application's font.
      const QFontMetrics metrics(QApplication::font());
      seen = {true,
              box->text(),
              box->informativeText(),
              box->width(),
              metrics.horizontalAdvance(box->windowTitle()) + 8 * metrics.height(),
              metrics.horizontalAdvance(box->informativeText())};
      box->button(QMessageBox::Ok)->click();
    }
  });
  // Interval 0: the check runs as soon as the box's wait lets events through, and again until the
  // box is gone.
  examine.start(0);
  ErrorBox::show(error);
  return seen;
}

TEST(ErrorBoxTest, ShowsTheFileAndCauseBelowTheMessage) {
  const ShownBox seen = showInTheBox(DetailedError(
      "Disk full", "Cannot write /home/someone/results of the panel study/~1.bmp: Disk full"));
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.text, "Disk full.");
  EXPECT_EQ(seen.detail,
            "Cannot write /home/someone/results of the panel study/~1.bmp: Disk full.");
  // So that the file's name is not broken at its slashes.
  EXPECT_GT(seen.width, seen.detailWidth);
}

TEST(ErrorBoxTest, IsWideEnoughForItsTitleWhateverTheMessage) {
  for (const char* message : {"Disk full", "A", ""}) {
    const ShownBox seen = showInTheBox(Error(message));
    ASSERT_TRUE(seen.found) << message;
    EXPECT_GE(seen.width, seen.titleBarWidth) << message;
  }
}

TEST(ErrorBoxTest, IsACriticalBoxWithAnOkButton) {
  ErrorBox::setPresenter({});
  struct Seen {
    bool found = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title, text, detail;
    QMessageBox::StandardButtons buttons;
  } seen;
  QTimer examine;
  QObject::connect(&examine, &QTimer::timeout, [&seen] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box == nullptr || !box->isVisible()) continue;
      seen = {true,
              box->icon(),
              box->windowTitle(),
              box->text(),
              box->informativeText(),
              box->standardButtons()};
      box->button(QMessageBox::Ok)->click();
    }
  });
  examine.start(0);
  ErrorBox::show(Error("File access denied"));
  // Stopped once show has returned, so the timer does not go on looking for boxes.
  examine.stop();
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  // The title is the application's name, not a fixed word.
  EXPECT_EQ(seen.title, "tftsim_app_test");
  EXPECT_EQ(seen.text, "File access denied.");
  EXPECT_EQ(seen.buttons, QMessageBox::Ok);
  // A plain Error carries no detail, so the box shows none.
  EXPECT_TRUE(seen.detail.isEmpty());
}

}  // namespace
}  // namespace tftsim
