// The display area's context menu, opened and driven by keys as a user does, and the caption
// that says what is in force.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <vector>

#include "app/display_menu.h"
#include "app/file_chooser.h"
#include "app/window_caption.h"
#include "core/simulation_state.h"
#include "support/window_run.h"
#include "window_fixture.h"

namespace tftsim::test {
namespace {

// The menu key as the window system turns it into a context menu for the focused widget.
void pressTheMenuKey(MainWindow& window) {
  // When nothing has the focus, the event goes to the window itself. (4, 4) lies inside any widget
  // it targets.
  QWidget* focused = QApplication::focusWidget();
  QWidget* target = focused != nullptr ? focused : &window;
  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(4, 4),
                          target->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(target, &event);
}

void rightClick(QWidget& widget, const QPoint& at) {
  // Sent straight to the widget, so only that widget's handler decides whether a menu opens.
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
  QApplication::sendEvent(&widget, &event);
}

// Keys to the menu that is open, the innermost first.
void type(const std::vector<int>& keys) {
  // Each key goes to whichever popup is active at that moment, so a key that opens a submenu sends
  // the next one into it. The ASSERT stops at the first key that finds no menu.
  for (const int key : keys) {
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "no menu open for key " << key;
    QTest::keyClick(popup, static_cast<Qt::Key>(key));
  }
}

// Separators are skipped; texts keep their ampersands, as the expected lists do.
std::vector<QString> entriesOf(const QMenu& menu) {
  std::vector<QString> texts;
  for (const QAction* action : menu.actions()) {
    if (!action->isSeparator()) texts.push_back(action->text());
  }
  return texts;
}

const QMenu* submenu(const QMenu& menu, const QString& text) {
  for (const QAction* action : menu.actions()) {
    if (action->text() == text) return action->menu();
  }
  return nullptr;
}

// Separate strings for a missing menu and for nothing checked make a failing comparison show which
// case it was.
QString checkedEntry(const QMenu* menu) {
  if (menu == nullptr) return "(no menu)";
  for (const QAction* action : menu->actions()) {
    if (action->isChecked()) return action->text();
  }
  return "(none)";
}

class DisplayMenuTest : public WindowTest {
 protected:
  // Closes a popup a test left open, so the next test does not start with it grabbing keys.
  // Resetting the chooser keeps a test's lambda, which captures its locals, from being called
  // later.
  ~DisplayMenuTest() override {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    FileChooser::setChooser({});
  }
  // The perceived picture of picture 1 at the window's sliders with the given extras.
  static ColourPlanes perceived(int overdrive, double duty) {
    // Only overdrive and duty are set; the rest of the setting keeps its defaults, against the
    // global source planes copied here.
    ModelSetting setting;
    setting.panel.overdrivePercent = overdrive;
    setting.motion.dutyPercent = duty;
    Rendering rendering;
    ColourPlanes source = SourcePlanes;
    simulate(source, setting, rendering);
    return rendering.perceived;
  }
};

TEST_F(DisplayMenuTest, HoldsTheEntriesInTheirOrderAndChecksWhatIsInForce) {
  startUp();
  pressTheMenuKey(*window_);
  const QMenu* menu = window_->displayMenu().menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(entriesOf(*menu),
            (std::vector<QString>{"&Open picture...", "&Panel", "O&verdrive", "&Backlight",
                                  "&Gamma", "&Direction", "&Copy perceived picture",
                                  "&Save perceived picture as PNG...", "&Actual size", "&Zoom"}));
  // Open picture carries the platform's standard Open shortcut.
  EXPECT_EQ(menu->actions().front()->shortcut(), QKeySequence(QKeySequence::Open));
  const QMenu* overdrive = submenu(*menu, "O&verdrive");
  ASSERT_NE(overdrive, nullptr);
  EXPECT_EQ(entriesOf(*overdrive),
            (std::vector<QString>{"O&ff", "&25 %", "&50 %", "&100 %", "2&00 %"}));
  EXPECT_EQ(checkedEntry(overdrive), "O&ff");
  const QMenu* backlight = submenu(*menu, "&Backlight");
  ASSERT_NE(backlight, nullptr);
  EXPECT_EQ(entriesOf(*backlight),
            (std::vector<QString>{"&Held", "Strobed &75 %", "Strobed &50 %", "Strobed &25 %"}));
  EXPECT_EQ(checkedEntry(backlight), "&Held");
}

// A value from the command line that the lists lack is one more checked entry.
TEST_F(DisplayMenuTest, AValueTheListsLackShowsCheckedBesideThem) {
  // Set before startUp, as values from the command line are, with 150 and 37.5 in neither list.
  window_->setOverdrive(150);
  window_->setDuty(37.5);
  startUp();
  pressTheMenuKey(*window_);
  const QMenu* menu = window_->displayMenu().menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(checkedEntry(submenu(*menu, "O&verdrive")), "150 %");
  EXPECT_EQ(checkedEntry(submenu(*menu, "&Backlight")), "Strobed 37.5 %");
  EXPECT_EQ(window_->windowTitle(), "TFT - overdrive 150 %, strobed 37.5 %");
}

struct KeysCase {
  const char* name;
  std::vector<std::vector<int>> keys;  // one list of keys per opening of the menu
  int overdrive;
  double duty;
  const char* caption;
};

class MenuByKeys : public DisplayMenuTest, public testing::WithParamInterface<KeysCase> {};

TEST_P(MenuByKeys, SetsTheOverdriveAndTheBacklightAndRecomputesAtOnce) {
  startUp();
  // Counted from after startup, so only recomputations the menu caused are compared.
  const int before = window_->recomputeCount();
  for (const std::vector<int>& keys : GetParam().keys) {
    pressTheMenuKey(*window_);
    type(keys);
    // Every list ends with a choice, so the menu is closed after each one.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  }
  EXPECT_EQ(SimulationState.OverdrivePercent, GetParam().overdrive);
  EXPECT_EQ(SimulationState.DutyPercent, GetParam().duty);
  // Exactly one recompute per opening of the menu, each done before the next key list is sent.
  EXPECT_EQ(window_->recomputeCount() - before, static_cast<int>(GetParam().keys.size()));
  // The window's perceived planes must equal a fresh simulation at the same overdrive and duty.
  EXPECT_EQ(PerceivedPlanes, perceived(GetParam().overdrive, GetParam().duty));
  EXPECT_EQ(window_->windowTitle(), GetParam().caption);
  EXPECT_TRUE(errors_.empty());
}

// V and B open Overdrive and Backlight by their mnemonics, and the next key picks an entry: 2
// picks "&25 %", since "2&00 %" answers to 0. Four Downs reach Backlight, Right opens it, and Up
// goes from its first entry round to Strobed 25 %. The caption leaves out overdrive 0 and duty
// 100.
INSTANTIATE_TEST_SUITE_P(
    Window, MenuByKeys,
    testing::Values(
        KeysCase{
            "OverdriveByItsLetters", {{Qt::Key_V, Qt::Key_5}}, 50, 100, "TFT - overdrive 50 %"},
        KeysCase{"StrobedByArrows",
                 {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right,
                   Qt::Key_Up, Qt::Key_Return}},
                 0,
                 25,
                 "TFT - strobed 25 %"},
        KeysCase{"BothThenTheOverdriveOff",
                 {{Qt::Key_V, Qt::Key_2}, {Qt::Key_B, Qt::Key_7}, {Qt::Key_V, Qt::Key_F}},
                 0,
                 75,
                 "TFT - strobed 75 %"},
        KeysCase{"BackToTheDefaults",
                 {{Qt::Key_V, Qt::Key_1},
                  {Qt::Key_B, Qt::Key_5},
                  {Qt::Key_V, Qt::Key_F},
                  {Qt::Key_B, Qt::Key_H}},
                 0,
                 100,
                 "TFT"}),
    [](const testing::TestParamInfo<KeysCase>& info) { return info.param.name; });

TEST_F(DisplayMenuTest, EscapeLeavesEverythingAsItWas) {
  startUp();
  const int before = window_->recomputeCount();
  pressTheMenuKey(*window_);
  // The first Escape closes the Overdrive submenu and the second the menu itself, with nothing
  // chosen.
  type({Qt::Key_V, Qt::Key_Escape, Qt::Key_Escape});
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(window_->recomputeCount(), before);
  EXPECT_EQ(window_->windowTitle(), "TFT");
}

TEST_F(DisplayMenuTest, OpensOnARightClickOnTheDisplayAreaOnly) {
  startUp();
  // A right click on the slider opens no menu.
  rightClick(window_->speedSlider, QPoint(10, 10));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  rightClick(window_->displayArea, QPoint(300, 150));
  ASSERT_NE(window_->displayMenu().menu(), nullptr);
  EXPECT_EQ(QApplication::activePopupWidget(), window_->displayMenu().menu());
}

TEST_F(DisplayMenuTest, CopiesThePerceivedPictureToTheClipboard) {
  startUp();
  // Cleared first, so an image left by an earlier test cannot pass.
  QGuiApplication::clipboard()->clear();
  pressTheMenuKey(*window_);
  type({Qt::Key_C});
  const QImage copied = QGuiApplication::clipboard()->image();
  // Compared against the window's second surface, after converting the clipboard's image to RGB32.
  EXPECT_TRUE(
      holds(window_->display().Surfaces[1].get(), copied.convertToFormat(QImage::Format_RGB32)));
  EXPECT_TRUE(errors_.empty());
}

TEST_F(DisplayMenuTest, SavesThePerceivedPictureAsAPngOfTheChosenName) {
  startUp();
  QString suggested;
  FileChooser::setChooser(
      [&](FileChooser::Purpose purpose, const QString&, const QString&, const QString& name) {
        EXPECT_EQ(purpose, FileChooser::Purpose::Save);
        suggested = name;
        // The chooser returns a name without an extension, and the file is written with .png
        // added.
        return inFolder("moving");
      });
  pressTheMenuKey(*window_);
  type({Qt::Key_S});
  // The name offered is the picture's stem with ~ in front and .png.
  EXPECT_EQ(suggested, "~1.png");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  QFile written(inFolder("moving.png"));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  // The file starts with the eight-byte signature every PNG file begins with.
  EXPECT_TRUE(written.read(8) == QByteArray("\x89PNG\r\n\x1a\n", 8));
  written.close();
  const QImage png(inFolder("moving.png"), "PNG");
  EXPECT_TRUE(
      holds(window_->display().Surfaces[1].get(), png.convertToFormat(QImage::Format_RGB32)));
}

TEST_F(DisplayMenuTest, CopyAndSaveAreOffWhileNoPictureHasLoaded) {
  // With the picture file gone, startup has no picture to load.
  ASSERT_TRUE(QFile::remove(inFolder("1.bmp")));
  startUp();
  pressTheMenuKey(*window_);
  const QMenu* menu = window_->displayMenu().menu();
  ASSERT_NE(menu, nullptr);
  for (const QAction* action : menu->actions()) {
    // Zoom is for a picture at its own size alone.
    const bool writesTheResult = action->text().startsWith("&Copy") ||
                                 action->text().startsWith("&Save") || action->text() == "&Zoom";
    EXPECT_EQ(action->isEnabled(), !writesTheResult) << action->text().toStdString();
  }
}

struct CaptionCase {
  const char* name;
  CaptionParts parts;
  const char* caption;
};

class Caption : public testing::TestWithParam<CaptionCase> {};

TEST_P(Caption, SaysWhatDiffersFromTheDefaults) {
  // Settings at their defaults are left out: overdrive 0, duty 100, empty texts and no computing
  // figure. The rest appear as panel, overdrive, strobe, gamma or direction, picture, size and
  // computing. A computing figure of 0 still shows, as "computing 0 %".
  EXPECT_EQ(windowCaption(GetParam().parts), GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P(
    Window, Caption,
    testing::Values(
        CaptionCase{"Defaults", {}, "TFT"},
        CaptionCase{"Everything",
                    {"office-ips", 50, 25, "photo.jpg", "", {}},
                    "TFT - panel office-ips, overdrive 50 %, strobed 25 %, photo.jpg"},
        CaptionCase{"PictureAlone", {"", 0, 100, "photo.jpg", "", {}}, "TFT - photo.jpg"},
        CaptionCase{"ADecimalDuty", {"", 0, 59.5, "", "", {}}, "TFT - strobed 59.5 %"},
        CaptionCase{"AStrengthAlone", {"", 400, 100, "", "", {}}, "TFT - overdrive 400 %"},
        CaptionCase{"ActualSize",
                    {"", 0, 100, "shot.png", "actual size", {}},
                    "TFT - shot.png, actual size"},
        CaptionCase{"ActualSizeComputing",
                    {"", 50, 100, "shot.png", "actual size 2:1", 40},
                    "TFT - overdrive 50 %, shot.png, actual size 2:1, computing 40 %"},
        CaptionCase{"ASampleAtItsOwnSize",
                    {"", 0, 100, "", "actual size fit", 0},
                    "TFT - actual size fit, computing 0 %"},
        CaptionCase{
            "AGamma", {"", 0, 100, "", "", {}, std::nullopt, std::nullopt, 2.2}, "TFT - gamma 2.2"},
        CaptionCase{"TheSrgbCurveWithAPanel",
                    {"office-ips", 25, 100, "", "", {}, std::nullopt, std::nullopt, kSrgbGamma},
                    "TFT - panel office-ips, overdrive 25 %, sRGB curve"},
        CaptionCase{"StrobedMovingUpAtActualSize",
                    {"",
                     0,
                     50,
                     "shot.png",
                     "actual size",
                     {},
                     std::nullopt,
                     std::nullopt,
                     kNoGamma,
                     Direction::Up},
                    "TFT - strobed 50 %, moving up, shot.png, actual size"},
        CaptionCase{"MovingLeft",
                    {"", 0, 100, "", "", {}, std::nullopt, std::nullopt, kNoGamma, Direction::Left},
                    "TFT - moving left"}),
    [](const testing::TestParamInfo<CaptionCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tftsim::test
