/*
 * Builds the display area's context menu anew on each popUp. Each submenu helper reads the values
 * in force from SimulationState or the window. It adds one checkable entry per listed value to an
 * exclusive QActionGroup owned by DisplayMenu, plus one more checked entry when the value in force
 * is not listed. Every entry's handler runs through reportingErrors and calls a MainWindow setter.
 * The gamma and direction helpers grey the entries that the other's value in force excludes, and
 * popUp destroys the old menu before it replaces the groups its actions belong to.
 */
#include "display_menu.h"

#include <QActionGroup>
#include <QMenu>
#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "analysis/decimal_text.h"
#include "core/simulation_state.h"
#include "error_box.h"
#include "main_window.h"

namespace tftsim {
namespace {

// Appends a space and a percent sign to decimalText's rendering of the number; listed entries and
// an unlisted value in force both use it.
QString percentText(double percent) {
  return QString::fromStdString(decimalText(percent)) + QStringLiteral(" %");
}

// A checkable entry of an exclusive group that runs the handler through the error box.
void addChoice(QMenu& menu, QActionGroup* group, const QString& text, bool checked,
               std::function<void()> choose) {
  QAction* action = menu.addAction(text);
  action->setCheckable(true);
  action->setChecked(checked);
  group->addAction(action);
  // The menu is the connection's context, so the connection ends when popUp destroys that menu;
  // the handler is moved into the lambda and outlives this call.
  QObject::connect(action, &QAction::triggered, &menu,
                   [choose = std::move(choose)] { reportingErrors(choose); });
}

void addPanels(QMenu& menu, MainWindow& window) {
  QMenu* panel = menu.addMenu(QStringLiteral("&Panel"));
  QAction* load = panel->addAction(QStringLiteral("&Load panel file..."));
  QObject::connect(load, &QAction::triggered, &menu,
                   [&window] { reportingErrors([&window] { window.choosePanel(); }); });
  QAction* sliders = panel->addAction(QStringLiteral("Back to the &sliders"));
  // Enabled only while the window has a panel file in use; with the sliders in force there is
  // nothing to go back to.
  sliders->setEnabled(window.panel().has_value());
  QObject::connect(sliders, &QAction::triggered, &menu,
                   [&window] { reportingErrors([&window] { window.useSliderPanel(); }); });
}

void addOverdrives(QMenu& menu, QActionGroup* group, MainWindow& window) {
  QMenu* overdrive = menu.addMenu(QStringLiteral("O&verdrive"));
  const int current = SimulationState.OverdrivePercent;
  const auto& listed = DisplayMenu::kOverdrives;
  // A plain '&' before 200 would give it the key 2, which 25 already takes, so 200 gets its first
  // 0 instead.
  for (const int percent : listed) {
    // Each entry's own key: 2 for 25 %, 0 for 200 %.
    const QString text = percent == 0     ? QStringLiteral("O&ff")
                         : percent == 200 ? QStringLiteral("2&00 %")
                                          : QStringLiteral("&") + percentText(percent);
    // Only the entry whose percent equals the state's is checked; with overdrive 50 that is the 50
    // % entry.
    addChoice(*overdrive, group, text, percent == current,
              [&window, percent] { window.setOverdrive(percent); });
  }
  // A value the list lacks, such as 30 from the command line, gets one more checked entry with no
  // key, whose handler sets that same value again.
  if (std::find(listed.begin(), listed.end(), current) == listed.end()) {
    addChoice(*overdrive, group, percentText(current), true,
              [&window, current] { window.setOverdrive(current); });
  }
}

void addDuties(QMenu& menu, QActionGroup* group, MainWindow& window) {
  QMenu* backlight = menu.addMenu(QStringLiteral("&Backlight"));
  const double current = SimulationState.DutyPercent;
  const auto& listed = DisplayMenu::kDuties;
  for (const double percent : listed) {
    // The label follows isStrobed: a listed duty it does not count as strobed reads Held, with the
    // key H.
    const QString text = isStrobed(percent) ? QStringLiteral("Strobed &") + percentText(percent)
                                            : QStringLiteral("&Held");
    addChoice(*backlight, group, text, percent == current,
              [&window, percent] { window.setDuty(percent); });
  }
  // An unlisted duty in force is labelled as strobed whatever isStrobed says of it, and it has no
  // key.
  if (std::find(listed.begin(), listed.end(), current) == listed.end()) {
    addChoice(*backlight, group, QStringLiteral("Strobed ") + percentText(current), true,
              [&window, current] { window.setDuty(current); });
  }
}

// A greyed last line that says why some entries are greyed.
void addReason(QMenu& menu, const QString& text) {
  // The separator keeps the greyed reason apart from the greyed choices above it.
  menu.addSeparator();
  menu.addAction(text)->setEnabled(false);
}

void addGammas(QMenu& menu, QActionGroup* group, MainWindow& window) {
  QMenu* gammaMenu = menu.addMenu(QStringLiteral("&Gamma"));
  const double current = SimulationState.Gamma;
  // The model adds light by a curve only over the columns a right-moving eye crosses.
  const bool curvesAllowed = SimulationState.MotionDirection == Direction::Right;
  const auto& listed = DisplayMenu::kGammas;
  // Each entry's own key: 2 for 2.2, 4 for 2.4.
  const std::array<QString, listed.size()> texts{
      QStringLiteral("The model's &own: the levels' squares"), QStringLiteral("Gamma &1.8"),
      QStringLiteral("Gamma &2.2"), QStringLiteral("Gamma 2.&4"),
      QStringLiteral("The &sRGB curve")};
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const double gamma = listed[i];
    addChoice(*gammaMenu, group, texts[i], gamma == current,
              [&window, gamma] { window.setGamma(gamma); });
    // actions().back() is the entry addChoice has just added; while the picture moves another way,
    // only the model's own gamma stays enabled.
    gammaMenu->actions().back()->setEnabled(gamma == kNoGamma || curvesAllowed);
  }
  // A gamma from the command line; with it the picture moves right, so it is never greyed.
  if (std::find(listed.begin(), listed.end(), current) == listed.end()) {
    const QString text = QStringLiteral("Gamma ") + QString::fromStdString(decimalText(current));
    addChoice(*gammaMenu, group, text, true, [&window, current] { window.setGamma(current); });
  }
  if (!curvesAllowed) {
    addReason(*gammaMenu, QStringLiteral("A gamma needs the picture moving right"));
  }
}

void addDirections(QMenu& menu, QActionGroup* group, MainWindow& window) {
  QMenu* directionMenu = menu.addMenu(QStringLiteral("&Direction"));
  const Direction current = SimulationState.MotionDirection;
  // The counterpart of addGammas' greying: the other directions stay enabled only while the
  // model's own gamma is in force.
  const bool othersAllowed = SimulationState.Gamma == kNoGamma;
  const std::array<std::pair<Direction, QString>, 4> directions{
      {{Direction::Right, QStringLiteral("&Right")},
       {Direction::Left, QStringLiteral("&Left")},
       {Direction::Down, QStringLiteral("&Down")},
       {Direction::Up, QStringLiteral("&Up")}}};
  for (const auto& [direction, text] : directions) {
    addChoice(*directionMenu, group, text, direction == current,
              [&window, direction] { window.setDirection(direction); });
    // Right stays enabled under any gamma, so the checked entry can always be left for it.
    directionMenu->actions().back()->setEnabled(direction == Direction::Right || othersAllowed);
  }
  if (!othersAllowed) {
    addReason(*directionMenu, QStringLiteral("Left, down and up need the model's own gamma"));
  }
}

void addZooms(QMenu& menu, QActionGroup* group, MainWindow& window) {
  QMenu* zoom = menu.addMenu(QStringLiteral("&Zoom"));
  // The whole submenu is greyed unless the window shows its rows at actual size; its checked entry
  // is still the view's zoom in force.
  zoom->setEnabled(window.showsNativeRows());
  const ViewZoom current = window.nativeRows().view().zoom();
  const std::array<std::pair<ViewZoom, QString>, 4> zooms{
      {{ViewZoom::One, QStringLiteral("&1:1")},
       {ViewZoom::Two, QStringLiteral("&2:1")},
       {ViewZoom::Four, QStringLiteral("&4:1")},
       {ViewZoom::Fit, QStringLiteral("&Fit")}}};
  for (const auto& [level, text] : zooms) {
    addChoice(*zoom, group, text, level == current, [&window, level] { window.setZoom(level); });
  }
  zoom->addSeparator();
  // The window's own zoom actions are not members of the group: the window owns them, they keep
  // their shortcuts while the menu is closed, and they are not exclusive choices.
  zoom->addAction(&window.zoomInAction);
  zoom->addAction(&window.zoomOutAction);
}

}  // namespace

// Keeps only the window reference; nothing is built until popUp.
DisplayMenu::DisplayMenu(MainWindow& window) : window_(window) {}

DisplayMenu::~DisplayMenu() noexcept = default;

void DisplayMenu::popUp(const QPoint& globalPosition) {
  // Made anew, so that its entries say what is in force now.
  menu_.reset();
  // The groups have no parent; DisplayMenu's pointers own them until the next popUp replaces them.
  overdrives_ = std::make_unique<QActionGroup>(nullptr);
  duties_ = std::make_unique<QActionGroup>(nullptr);
  // Parented to the window so that it pops up over it, yet deleted through menu_ at the next popUp
  // or together with DisplayMenu.
  menu_ = std::make_unique<QMenu>(&window_);
  QMenu& menu = *menu_;
  // The window's own action, so the entry and the window's Open shortcut call the same handler.
  menu.addAction(&window_.openPictureAction);
  addPanels(menu, window_);
  addOverdrives(menu, overdrives_.get(), window_);
  addDuties(menu, duties_.get(), window_);
  gammas_ = std::make_unique<QActionGroup>(nullptr);
  directions_ = std::make_unique<QActionGroup>(nullptr);
  addGammas(menu, gammas_.get(), window_);
  addDirections(menu, directions_.get(), window_);
  menu.addSeparator();
  // Copy and save are greyed while no picture is shown, where the window has no perceived picture
  // to give.
  const bool hasPicture = window_.display().sourcePictureStatus().showsAPicture();
  QAction* copy = menu.addAction(QStringLiteral("&Copy perceived picture"));
  copy->setEnabled(hasPicture);
  connect(copy, &QAction::triggered, &menu,
          [this] { reportingErrors([this] { window_.copyPerceivedPicture(); }); });
  QAction* save = menu.addAction(QStringLiteral("&Save perceived picture as PNG..."));
  save->setEnabled(hasPicture);
  connect(save, &QAction::triggered, &menu,
          [this] { reportingErrors([this] { window_.savePerceivedPictureAsPng(); }); });
  // Last, so that the entries above keep their places for the arrow keys.
  menu.addSeparator();
  menu.addAction(&window_.actualSizeAction);
  zooms_ = std::make_unique<QActionGroup>(nullptr);
  addZooms(menu, zooms_.get(), window_);
  // popup returns at once; the handlers run later from the event loop and reach the window through
  // the reference it holds.
  menu.popup(globalPosition);
}

}  // namespace tftsim
