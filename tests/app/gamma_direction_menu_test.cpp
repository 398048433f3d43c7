// The display area's Gamma and Direction menus: their entries, what each does to the rows and to
// what Save, Copy and Save as PNG write (the engine's run of the same setting, and the model's
// literal definition), the defaults that change nothing, and the combination the model refuses,
// which the menus grey out and say why.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/display_menu.h"
#include "app/file_chooser.h"
#include "core/engine.h"
#include "core/simulation_state.h"
#include "core/transition_table.h"
#include "display/display_state.h"
#include "pictures/picture_fit.h"
#include "pictures/planes_transfer.h"
#include "pictures/result_file.h"
#include "pictures/source_picture.h"
#include "support/literal_model.h"
#include "window_fixture.h"

namespace tftsim::test {
namespace {

void pressTheMenuKey(MainWindow& window) {
  QWidget* focused = QApplication::focusWidget();
  QWidget* target = focused != nullptr ? focused : &window;
  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(4, 4),
                          target->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(target, &event);
}

void type(const std::vector<int>& keys) {
  for (const int key : keys) {
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "no menu open for key " << key;
    QTest::keyClick(popup, static_cast<Qt::Key>(key));
  }
}

const QMenu* submenu(const QMenu& menu, const QString& text) {
  for (const QAction* action : menu.actions()) {
    if (action->text() == text) return action->menu();
  }
  return nullptr;
}

// Each entry as "text" or "(text)" when greyed, "*" before the checked one.
std::vector<QString> shownEntries(const QMenu* menu) {
  std::vector<QString> shown;
  if (menu == nullptr) return shown;
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    const QString text = action->isChecked() ? "*" + action->text() : action->text();
    shown.push_back(action->isEnabled() ? text : "(" + text + ")");
  }
  return shown;
}

// The model's definition at the window's sliders, from the literal steps: the run right, left,
// down or up, and with a gamma the light added over the displayed levels.
PicturePlanes literalPerceived(const PicturePlanes& source, double gamma, Direction direction) {
  SimulationStateRecord state = SimulationState;
  literal::computeCoefficients(state);
  LevelTable table;
  literal::buildTransitionTable(state, table);
  PicturePlanes displayed(source.size());
  PicturePlanes perceived(source.size());
  literal::simulateMotion(direction, source, table, state.Speed, 0, 100, displayed, perceived);
  if (gamma != kNoGamma) {
    literal::integrateLight(displayed, state.Speed, 100, gamma, perceived);
  }
  return perceived;
}

// The engine's run of the window's setting, as tftsim-render makes it.
ColourPlanes enginePerceived(double gamma, Direction direction) {
  ModelSetting setting;
  setting.motion.gamma = gamma;
  setting.motion.direction = direction;
  ColourPlanes displayed;
  ColourPlanes perceived;
  modelEngine().run(SourcePlanes, setting, displayed, perceived);
  return perceived;
}

// Where the window draws the perceived picture, Speed div 2 along the motion, and where the top
// row's picture goes at each refresh: the speed along it.
QPoint alongTheMotion(Direction direction, int distance) {
  switch (direction) {
    case Direction::Left:
      return {-distance, 0};
    case Direction::Down:
      return {0, distance};
    case Direction::Up:
      return {0, -distance};
    case Direction::Right:
      break;
  }
  return {distance, 0};
}

int wrapped(int value, int period) { return (value % period + period) % period; }

QByteArray contentsOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray resultFileOf(const ColourPlanes& planes) {
  const ResultFileBytes bytes = buildResultFile(planes);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

class GammaDirectionMenuTest : public WindowTest {
 protected:
  ~GammaDirectionMenuTest() override {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    FileChooser::setChooser({});
  }
  const QMenu* openedSubmenu(const QString& text) {
    pressTheMenuKey(*window_);
    const QMenu* menu = window_->displayMenu().menu();
    return menu == nullptr ? nullptr : submenu(*menu, text);
  }
};

TEST_F(GammaDirectionMenuTest, HoldTheirEntriesWithTheModelsOwnCheckedFirst) {
  startUp();
  EXPECT_EQ(shownEntries(openedSubmenu("&Gamma")),
            (std::vector<QString>{"*The model's &own: the levels' squares", "Gamma &1.8",
                                  "Gamma &2.2", "Gamma 2.&4", "The &sRGB curve"}));
  QApplication::activePopupWidget()->close();
  EXPECT_EQ(shownEntries(openedSubmenu("&Direction")),
            (std::vector<QString>{"*&Right", "&Left", "&Down", "&Up"}));
}

struct MenuCase {
  const char* name;
  std::vector<std::vector<int>> keys;  // one list of keys per opening of the menu
  double gamma;
  Direction direction;
  const char* caption;
  friend void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.name; }
};

class GammaDirectionByKeys : public GammaDirectionMenuTest,
                             public testing::WithParamInterface<MenuCase> {};

TEST_P(GammaDirectionByKeys, RunTheEngineWithTheChoiceAndShowItInTheRows) {
  const MenuCase& c = GetParam();
  startUp();
  const int before = window_->recomputeCount();
  for (const std::vector<int>& keys : c.keys) {
    pressTheMenuKey(*window_);
    type(keys);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  }
  EXPECT_EQ(SimulationState.Gamma, c.gamma);
  EXPECT_EQ(SimulationState.MotionDirection, c.direction);
  EXPECT_EQ(window_->recomputeCount() - before, static_cast<int>(c.keys.size()));
  EXPECT_EQ(window_->windowTitle(), c.caption);
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  // The perceived row: the engine's run, which is the model's literal definition.
  EXPECT_EQ(PerceivedPlanes, enginePerceived(c.gamma, c.direction));
  EXPECT_EQ(PicturePlanes(PerceivedPlanes),
            literalPerceived(PicturePlanes(SourcePlanes), c.gamma, c.direction));
  EXPECT_TRUE(holds(window_->display().Surfaces[1].get(), imageOfPlanes(PerceivedPlanes)));
  // What the middle row shows once a tick has drawn it: that picture, moved Speed div 2 along.
  DisplayState.RedrawNeeded = true;
  window_->display().tick();
  const QImage perceived = imageOfPlanes(PerceivedPlanes);
  const QPoint shift = alongTheMotion(c.direction, SimulationState.Speed / 2);
  const PictureSurface& back = window_->displayArea.backSurface();
  int wrong = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 800; ++x) {
      const QRgb expected =
          perceived.pixel(wrapped(x - shift.x(), 200), wrapped(y - shift.y(), 100));
      wrong += back.image().pixel(x, 100 + y) != expected;
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Window, GammaDirectionByKeys,
    testing::Values(
        MenuCase{
            "GammaTwoPointTwo", {{Qt::Key_G, Qt::Key_2}}, 2.2, Direction::Right, "TFT - gamma 2.2"},
        MenuCase{"TheSrgbCurve",
                 {{Qt::Key_G, Qt::Key_S}},
                 kSrgbGamma,
                 Direction::Right,
                 "TFT - sRGB curve"},
        MenuCase{"GammaByArrows",
                 {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down,
                   Qt::Key_Right, Qt::Key_Down, Qt::Key_Return}},
                 1.8,
                 Direction::Right,
                 "TFT - gamma 1.8"},
        MenuCase{"Left", {{Qt::Key_D, Qt::Key_L}}, kNoGamma, Direction::Left, "TFT - moving left"},
        MenuCase{"Down", {{Qt::Key_D, Qt::Key_D}}, kNoGamma, Direction::Down, "TFT - moving down"},
        MenuCase{"UpWithOverdrive",
                 {{Qt::Key_V, Qt::Key_5}, {Qt::Key_D, Qt::Key_U}, {Qt::Key_V, Qt::Key_F}},
                 kNoGamma,
                 Direction::Up,
                 "TFT - moving up"},
        MenuCase{"GammaOffThenDown",
                 {{Qt::Key_G, Qt::Key_4}, {Qt::Key_G, Qt::Key_O}, {Qt::Key_D, Qt::Key_D}},
                 kNoGamma,
                 Direction::Down,
                 "TFT - moving down"},
        MenuCase{"BackToTheDefaults",
                 {{Qt::Key_D, Qt::Key_U},
                  {Qt::Key_D, Qt::Key_R},
                  {Qt::Key_G, Qt::Key_2},
                  {Qt::Key_G, Qt::Key_O}},
                 kNoGamma,
                 Direction::Right,
                 "TFT"}),
    [](const testing::TestParamInfo<MenuCase>& info) { return info.param.name; });

// A gamma needs the picture moving right: with one in force the other directions are greyed and
// the menu says why, and the other way round; a key on a greyed entry changes nothing.
TEST_F(GammaDirectionMenuTest, TheCombinationTheModelRefusesIsGreyedAndSaysWhy) {
  startUp();
  window_->setGamma(2.2);
  EXPECT_EQ(shownEntries(openedSubmenu("&Direction")),
            (std::vector<QString>{"*&Right", "(&Left)", "(&Down)", "(&Up)",
                                  "(Left, down and up need the model's own gamma)"}));
  QApplication::activePopupWidget()->close();
  const int before = window_->recomputeCount();
  pressTheMenuKey(*window_);
  type({Qt::Key_D, Qt::Key_D});
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  EXPECT_EQ(SimulationState.MotionDirection, Direction::Right);
  EXPECT_EQ(window_->recomputeCount(), before);
  EXPECT_THROW(window_->setDirection(Direction::Down), std::invalid_argument);
  EXPECT_EQ(SimulationState.MotionDirection, Direction::Right);
  EXPECT_EQ(window_->windowTitle(), "TFT - gamma 2.2");

  window_->setGamma(kNoGamma);
  window_->setDirection(Direction::Up);
  EXPECT_EQ(shownEntries(openedSubmenu("&Gamma")),
            (std::vector<QString>{"*The model's &own: the levels' squares", "(Gamma &1.8)",
                                  "(Gamma &2.2)", "(Gamma 2.&4)", "(The &sRGB curve)",
                                  "(A gamma needs the picture moving right)"}));
  QApplication::activePopupWidget()->close();
  EXPECT_THROW(window_->setGamma(kSrgbGamma), std::invalid_argument);
  EXPECT_EQ(SimulationState.Gamma, kNoGamma);
  EXPECT_THROW(window_->setGamma(3.5), std::invalid_argument);
  EXPECT_EQ(window_->windowTitle(), "TFT - moving up");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(GammaDirectionMenuTest, AGammaTheListLacksShowsCheckedBesideThem) {
  window_->setGamma(2.5);
  startUp();
  const std::vector<QString> entries = shownEntries(openedSubmenu("&Gamma"));
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back(), "*Gamma 2.5");
  EXPECT_EQ(window_->windowTitle(), "TFT - gamma 2.5");
  EXPECT_EQ(PerceivedPlanes, enginePerceived(2.5, Direction::Right));
}

// Choosing the defaults again gives exactly the pictures of the window that never left them.
TEST_F(GammaDirectionMenuTest, TheDefaultsSaveWhatTheWindowAlwaysSaved) {
  startUp();
  const ColourPlanes untouched = PerceivedPlanes;
  window_->saveButton.click();
  const QByteArray before = contentsOf(inFolder("~1.bmp"));
  window_->setDirection(Direction::Down);
  window_->setGamma(kNoGamma);
  EXPECT_NE(PerceivedPlanes, untouched);
  window_->setDirection(Direction::Right);
  window_->setGamma(2.2);
  window_->setGamma(kNoGamma);
  EXPECT_EQ(PerceivedPlanes, untouched);
  window_->saveButton.click();
  EXPECT_TRUE(contentsOf(inFolder("~1.bmp")) == before);
  EXPECT_TRUE(before == resultFileOf(enginePerceived(kNoGamma, Direction::Right)));
  EXPECT_EQ(window_->windowTitle(), "TFT");
}

struct WriteCase {
  const char* name;
  double gamma;
  Direction direction;
  const char* settings;  // as Save's tooltip gives them
  friend void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }
};

class GammaDirectionWrites : public GammaDirectionMenuTest,
                             public testing::WithParamInterface<WriteCase> {};

// Save, Copy and Save as PNG write the engine's perceived picture of the gamma and direction,
// which tftsim-render writes with --gamma and --direction.
TEST_P(GammaDirectionWrites, SaveCopyAndSaveAsPngTakeThePerceivedPictureOfTheChoice) {
  const WriteCase& c = GetParam();
  startUp();
  window_->setDirection(c.direction);
  window_->setGamma(c.gamma);
  const ColourPlanes expected = enginePerceived(c.gamma, c.direction);
  ASSERT_NE(expected, enginePerceived(kNoGamma, Direction::Right));
  window_->saveButton.click();
  EXPECT_TRUE(contentsOf(inFolder("~1.bmp")) == resultFileOf(expected));
  ASSERT_TRUE(window_->lastSave().has_value());
  EXPECT_EQ(window_->lastSave()->settings, c.settings);
  const QImage expectedImage = imageOfPlanes(expected);
  QGuiApplication::clipboard()->clear();
  window_->copyPerceivedPicture();
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
            expectedImage);
  window_->writePerceivedPng(QFile::encodeName(inFolder("chosen.png")).toStdString());
  EXPECT_EQ(QImage(inFolder("chosen.png"), "PNG").convertToFormat(QImage::Format_RGB32),
            expectedImage);
  EXPECT_TRUE(errors_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Window, GammaDirectionWrites,
    testing::Values(WriteCase{"Gamma", 2.2, Direction::Right, "gamma 2.2"},
                    WriteCase{"Srgb", kSrgbGamma, Direction::Right, "sRGB curve"},
                    WriteCase{"Left", kNoGamma, Direction::Left, "moving left"},
                    WriteCase{"Down", kNoGamma, Direction::Down, "moving down"},
                    WriteCase{"Up", kNoGamma, Direction::Up, "moving up"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

// At a picture's own size: the run in that direction or with that gamma at its size, and the top
// row turning the picture round over its own height.
class GammaDirectionAtActualSize : public GammaDirectionMenuTest,
                                   public testing::WithParamInterface<WriteCase> {};

TEST_P(GammaDirectionAtActualSize, SavesTheRunAtItsOwnSizeAndMovesTheTopRowThatWay) {
  const WriteCase& c = GetParam();
  // 230 x 130, different in every pixel, neither 200 x 100 nor 2:1.
  QImage picture(230, 130, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      picture.setPixel(x, y, qRgb(x % 256, (y * 3) % 256, (x / 7 * 40 + y) % 256));
    }
  }
  const QString path = inFolder("tall.png");
  ASSERT_TRUE(picture.save(path, "PNG"));
  startUp();
  window_->setDirection(c.direction);
  window_->setGamma(c.gamma);
  window_->openPicture(QFile::encodeName(path).toStdString());
  window_->setActualSize(true);
  ASSERT_TRUE(window_->showsNativeRows());
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_->nativeResultCurrent(); }, 60000));
  window_->save();
  ASSERT_TRUE(window_->lastSave().has_value());
  EXPECT_EQ(window_->lastSave()->settings, c.settings);
  const PicturePlanes source = readSourcePicture(QFile::encodeName(path).toStdString(),
                                                 PictureFit::TopLeft, ModelSize{std::nullopt})
                                   .planes;
  const PicturePlanes saved =
      readSourcePicture(QFile::encodeName(inFolder("~tall.png")).toStdString(), PictureFit::TopLeft,
                        ModelSize{std::nullopt})
          .planes;
  EXPECT_TRUE(saved == literalPerceived(source, c.gamma, c.direction));
  // A frame drawn after now: the top row where the picture has moved to, the middle row the
  // perceived picture Speed div 2 that way, each wrapping over the picture's width and height.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_->displayArea.height() == 390; }, 10000));
  const QPoint start(window_->nativeRows().position(), window_->nativeRows().verticalPosition());
  const auto presented = window_->displayArea.presentCount();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return window_->displayArea.presentCount() > presented + 1; }, 10000));
  const QImage shown = window_->displayArea.backSurface().image();
  const QPoint moved(window_->nativeRows().position(), window_->nativeRows().verticalPosition());
  // Whole refreshes of Speed along the motion, over the picture's width or height.
  const int refreshes = static_cast<int>(window_->displayArea.presentCount() - presented);
  bool movedAlong = false;
  for (int k = 1; k <= refreshes + 2 && !movedAlong; ++k) {
    const QPoint along = start + alongTheMotion(c.direction, k * SimulationState.Speed);
    movedAlong = QPoint(wrapped(along.x(), 230), wrapped(along.y(), 130)) == moved;
  }
  EXPECT_TRUE(movedAlong) << "from " << start.x() << ", " << start.y() << " to " << moved.x()
                          << ", " << moved.y();
  const QImage sharp = imageOfPlanes(source);
  const QImage perceived = imageOfPlanes(saved);
  ASSERT_EQ(shown.height(), 390);
  const QPoint shift = alongTheMotion(c.direction, SimulationState.Speed / 2);
  int wrong = 0;
  for (int y = 0; y < 130; ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      wrong += shown.pixel(x, 130 + y) !=
               perceived.pixel(wrapped(x - shift.x(), 230), wrapped(y - shift.y(), 130));
    }
  }
  EXPECT_EQ(wrong, 0);
  // The top row: the picture moved to the position, or a tick or a few behind it, as the frame
  // presented last may be.
  bool found = false;
  for (int behind = 0; behind <= 3 && !found; ++behind) {
    const QPoint at = moved - alongTheMotion(c.direction, behind * SimulationState.Speed);
    bool same = true;
    for (int y = 0; y < 130 && same; ++y) {
      for (int x = 0; x < shown.width() && same; ++x) {
        same = shown.pixel(x, y) == sharp.pixel(wrapped(x - at.x(), 230), wrapped(y - at.y(), 130));
      }
    }
    found = same;
  }
  EXPECT_TRUE(found) << "at " << moved.x() << ", " << moved.y();
  EXPECT_TRUE(errors_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Window, GammaDirectionAtActualSize,
    testing::Values(WriteCase{"Gamma", 2.2, Direction::Right, "gamma 2.2"},
                    WriteCase{"Left", kNoGamma, Direction::Left, "moving left"},
                    WriteCase{"Up", kNoGamma, Direction::Up, "moving up"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tftsim::test
