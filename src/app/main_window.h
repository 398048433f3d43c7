#pragma once

// The main window: four sliders with their labels, Pause and Save, the display area and the
// frame timer, laid out as stored at a client size of 792 x 179.
//
// Start-up: the window is centred on the screen just before its first showing. The display area
// initialises at that showing and raises its initialise event, whose handler startUp is the
// start-up sequence. The sequence resizes the area, and the area re-raises the event inside each
// size write that changes its surface, so the sequence runs nested three times at the first
// showing and leaves one pair of picture surfaces. If the area cannot initialise, its error is
// shown and nothing else happens: the window stays centred at its stored size.
//
// Handlers never draw: they change SimulationState or recompute, and the frame tick draws what
// the flags ask for. An error that leaves a handler is shown in the error box.

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <optional>

#include "button_tips.h"
#include "display/live_display.h"
#include "display/pause_button_events.h"
#include "display/picture_display.h"
#include "platform/display_area.h"
#include "platform/frame_timer.h"
#include "setting_slider.h"
#include "slider_tips.h"

namespace tftsim {

class MainWindow final : public QWidget {
 public:
  MainWindow();
  ~MainWindow() noexcept override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // The controls, in the order the window holds them.
  DisplayArea displayArea;
  SettingSlider speedSlider;
  SettingSlider grayGraySlider;
  SettingSlider blackGraySlider;
  SettingSlider pictureSlider;
  QLabel grayGrayLabel;
  QLabel blackGrayLabel;
  QLabel speedLabel;
  QLabel pictureLabel;
  QPushButton pauseButton;
  QPushButton saveButton;

  /// The ticks that draw the frames on the display area.
  FrameTimer& frameTimer() { return live_.frameTimer(); }
  const FrameTimer& frameTimer() const { return live_.frameTimer(); }
  /// The picture surfaces, the frame tick, Pause and the picture transfers.
  PictureDisplay& display() { return live_.display(); }
  const PictureDisplay& display() const { return live_.display(); }

  /// The start-up sequence: window geometry, slider positions from SimulationState, the two
  /// responses read back from the sliders, the display area's geometry, CreatePictureSurfaces and
  /// RecomputeWithPicture.
  void startUp();
  void speedChanged();
  void grayGrayChanged();
  void blackGrayChanged();
  void pictureChanged();
  /// Saves the simulated picture as "~N.bmp", N the picture it was computed from (the last one
  /// that loaded). Throws, touching no file, when there is no simulated picture (the display
  /// area never initialised) or no picture has loaded yet; throws when the file cannot be
  /// written.
  void save();

  /// Recompute sequences the window's handlers have started, all of them and those that reloaded
  /// the source picture; for tests.
  int recomputeCount() const { return live_.recomputeCount(); }
  int pictureRecomputeCount() const { return live_.pictureRecomputeCount(); }

  /// The sliders' tooltips.
  const SliderTips& tips() const { return tips_; }
  /// What the last Save wrote; none before the first.
  const std::optional<SavedResult>& lastSave() const { return lastSave_; }

  /// Centres the window on its screen before its first showing.
  void setVisible(bool visible) override;

 private:
  void layOutControls();
  void connectHandlers();
  // Each write moves or resizes the window at once. Left and Top place the outer frame; Width and
  // Height are outer sizes, the client size being the outer one less the frame the window system
  // has put around it so far.
  void setLeft(int left);
  void setTop(int top);
  void setWidth(int width);
  void setHeight(int height);
  void setClientWidth(int width);
  void setClientHeight(int height);
  void centreOnScreen();

  LiveDisplay live_;
  PauseButtonEvents pauseEvents_;
  SliderTips tips_;
  ButtonTips buttonTips_;
  std::optional<SavedResult> lastSave_;
  bool shownBefore_ = false;
};

}  // namespace tftsim
