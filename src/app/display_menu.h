#pragma once

// The display area's context menu: Open picture..., Panel (Load panel file..., Back to the
// sliders), Overdrive (Off, 25 %, 50 %, 100 %, 200 %), Backlight (Held, Strobed 75 %, 50 %, 25 %),
// Gamma (the model's own, 1.8, 2.2, 2.4, the sRGB curve), Direction (Right, Left, Down, Up),
// Copy perceived picture and Save perceived picture as PNG..., Actual size, and Zoom (1:1, 2:1,
// 4:1, Fit, Zoom in, Zoom out; only at actual size). It is made afresh at every opening,
// so that its checked entries are what is in force; a strength or duty from the command line that
// the lists lack shows as one more checked entry. The model adds light by a gamma only for the
// picture moving right: while a gamma is in force the other directions are greyed, while the
// picture moves another way the gammas are, and each menu says why in a last greyed line. Every
// entry calls the main window's handler, through the error box: each change recomputes at once,
// as a slider move does.

#include <QObject>
#include <QPoint>
#include <array>
#include <memory>

#include "core/light_curve.h"

class QActionGroup;
class QMenu;

namespace tftsim {

class MainWindow;

class DisplayMenu final : public QObject {
 public:
  static constexpr std::array<int, 5> kOverdrives{0, 25, 50, 100, 200};
  static constexpr std::array<double, 4> kDuties{100, 75, 50, 25};
  static constexpr std::array<double, 5> kGammas{kNoGamma, 1.8, 2.2, 2.4, kSrgbGamma};

  /// For the window, which must outlive it.
  explicit DisplayMenu(MainWindow& window);
  ~DisplayMenu() noexcept override;

  /// Opens the menu at a point of the screen; it stays open until the user picks or leaves.
  void popUp(const QPoint& globalPosition);
  /// The menu open or opened last; null before the first opening.
  QMenu* menu() const { return menu_.get(); }

 private:
  MainWindow& window_;
  // The exclusive choices of the menu's entries; the menu goes first.
  std::unique_ptr<QActionGroup> overdrives_;
  std::unique_ptr<QActionGroup> duties_;
  std::unique_ptr<QActionGroup> gammas_;
  std::unique_ptr<QActionGroup> directions_;
  std::unique_ptr<QActionGroup> zooms_;
  std::unique_ptr<QMenu> menu_;
};

}  // namespace tftsim
