#include "app/error_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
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
  bool event(QEvent*) override { throw Error("Bitmap image is not valid"); }
};

TEST(TftApplicationTest, ShowsAnErrorThatEscapesAnEventAndGoesOn) {
  std::vector<std::string> shown;
  ErrorBox::setPresenter([&shown](const QString& title, const QString& text) {
    shown.push_back(title.toStdString() + ": " + text.toStdString());
  });
  ThrowingObject object;
  QEvent event(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&object, &event));
  EXPECT_FALSE(QCoreApplication::sendEvent(&object, &event));
  ErrorBox::setPresenter({});
  EXPECT_EQ(shown, (std::vector<std::string>{"tftsim_app_test: Bitmap image is not valid.",
                                             "tftsim_app_test: Bitmap image is not valid."}));
}

TEST(ErrorBoxTest, IsACriticalBoxWithAnOkButton) {
  ErrorBox::setPresenter({});
  struct Seen {
    bool found = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title, text;
    QMessageBox::StandardButtons buttons;
  } seen;
  QTimer examine;
  QObject::connect(&examine, &QTimer::timeout, [&seen] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box == nullptr || !box->isVisible()) continue;
      seen = {true, box->icon(), box->windowTitle(), box->text(), box->standardButtons()};
      box->button(QMessageBox::Ok)->click();
    }
  });
  examine.start(0);
  ErrorBox::show(Error("File access denied"));
  examine.stop();
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.title, "tftsim_app_test");
  EXPECT_EQ(seen.text, "File access denied.");
  EXPECT_EQ(seen.buttons, QMessageBox::Ok);
}

}  // namespace
}  // namespace tftsim
