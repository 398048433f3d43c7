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
// the display's flags ask for. An error that leaves a handler is shown in the error box.
//
// Beyond the sliders: an own picture (openPicture: Ctrl+O, a drop, the command line) in place of
// N.bmp until the Picture slider moves; a panel file's panel in place of the Gray-Gray and
// Black-Gray sliders, which are disabled while it is in use; and the overdrive and the
// backlight's duty. The display area's context menu (display_menu.h) reaches them all. The caption
// says what differs from the defaults (window_caption.h). None of them changes the layout.
//
// Actual size (Ctrl+1) shows the picture at its own pixels: the model runs at the picture's size
// off the window's thread (background_rendering.h), the window can be resized, the display area
// takes the room below the controls, and the rows (native_rows.h) show the picture through one
// view that the mouse drags, the arrow keys pan and the zoom entries scale. A picture of 200 x 100
// shows, and saves, as it does without.

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "button_tips.h"
#include "core/panel_file.h"
#include "core/picture_planes.h"
#include "display/background_rendering.h"
#include "display/live_display.h"
#include "display/native_rows.h"
#include "display/pause_button_events.h"
#include "display/picture_display.h"
#include "display_menu.h"
#include "platform/display_area.h"
#include "platform/frame_timer.h"
#include "setting_slider.h"
#include "slider_tips.h"
#include "window_caption.h"

namespace tftsim {

/// A panel file in use: its panel and where it was read from.
struct PanelInUse {
  PanelFile file;
  std::string path;  // absolute
};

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
  /// "Open picture...", Ctrl+O anywhere in the window, and in the display area's menu.
  QAction openPictureAction;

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

  /// Reads a picture file of any format as tftsim-render does, fits it with cover to 200 x 100
  /// and shows and simulates it in place of N.bmp, until the Picture slider moves. A file that
  /// cannot be read throws DetailedError (the cause, with the file below it) and changes nothing.
  void openPicture(const std::string& path);
  /// Asks for a picture file and opens it; nothing when the user cancels.
  void choosePicture();
  /// A panel file's panel in place of the two response sliders, which it disables; its overdrive
  /// becomes the one in force. Recomputes at once once the display runs.
  void usePanel(PanelInUse panel);
  /// Reads a panel file and uses it; a file that cannot be read or is not a panel throws
  /// DetailedError (the cause, with the file below it) and changes nothing.
  void loadPanel(const std::string& path);
  /// Asks for a panel file and loads it; nothing when the user cancels.
  void choosePanel();
  /// Back to the panel of the two sliders, enabled again; the overdrive stays as it is.
  void useSliderPanel();
  /// The panel file in use; none while the sliders make the panel.
  const std::optional<PanelInUse>& panel() const { return panel_; }

  /// The overdrive, 0..400 percent, and the backlight's duty, 1..100 percent (a share of each
  /// refresh): each recomputes at once once the display runs. Throws std::invalid_argument for a
  /// value out of range.
  void setOverdrive(int percent);
  void setDuty(double percent);
  /// The curve the eye adds light by (kNoGamma: the levels' squares, kSrgbGamma, or a gamma of
  /// 1..3) and the direction the picture moves in: each recomputes at once once the display runs.
  /// A gamma needs the picture moving right, as the model has it: a value out of range, or a
  /// gamma with another direction, throws std::invalid_argument and changes nothing.
  void setGamma(double gamma);
  void setDirection(Direction direction);
  /// The refresh rate the model runs at, 1..1000 Hz, in place of the screen's: a panel file's
  /// responses are converted to it, and the tooltips give their ms at it. Throws
  /// std::invalid_argument for a rate out of range.
  void setRefreshRate(double hz);
  /// The rate the model runs at: the one set, else the screen's that the frame timer paces at.
  double runRateHz() const;
  /// The perceived picture (what Save writes) to the clipboard, or as a PNG file the user names.
  /// Both throw, touching nothing, while no picture has loaded.
  void copyPerceivedPicture();
  void savePerceivedPictureAsPng();
  /// Writes the perceived picture as a PNG file, atomically; throws DetailedError naming it.
  void writePerceivedPng(const std::string& fileName);

  /// "Actual size": the picture at its own pixels, or back to 200 x 100. Ctrl+1 toggles it.
  void setActualSize(bool on);
  bool actualSize() const { return actualSize_; }
  /// Whether the rows show a picture at its own size: actual size, and a picture that is not
  /// 200 x 100.
  bool showsNativeRows() const { return actualSize_ && nativeSource_ != nullptr; }
  /// The view's zoom; Ctrl+plus and Ctrl+minus step it.
  void setZoom(ViewZoom zoom);
  void zoomIn();
  void zoomOut();
  /// The rows at the picture's own size, and their view.
  const NativeRows& nativeRows() const { return nativeRows_; }
  /// Whether the perceived picture at the own size is that of the settings in force.
  bool nativeResultCurrent() const;
  /// "Actual size", "Zoom in" and "Zoom out", shortcuts anywhere in the window and in the menu.
  QAction actualSizeAction;
  QAction zoomInAction;
  QAction zoomOutAction;
  /// Told of every frame tick; for tests.
  void setTickObserver(LiveDisplay::TickObserver observer) {
    live_.setTickObserver(std::move(observer));
  }

  /// What is in force beyond the sliders, as the caption says it.
  CaptionParts captionParts() const;
  /// The display area's context menu.
  DisplayMenu& displayMenu() { return displayMenu_; }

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

 protected:
  /// The right mouse button on the display area, or the menu key anywhere in the window.
  void contextMenuEvent(QContextMenuEvent* event) override;
  /// A picture file dropped anywhere on the window opens as openPicture does.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  /// At actual size the display area follows the window's size.
  void resizeEvent(QResizeEvent* event) override;
  /// The display area's drags and arrow keys at actual size.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void updateCaption();
  // GrayResponse and BlackResponse from the panel in use, or from the sliders.
  void takeResponses();
  // Recomputes once the display runs; before that the start-up does.
  void recomputeIfRunning();
  // The perceived picture while a picture has loaded; throws otherwise.
  QImage perceivedPicture() const;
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
  // The picture shown, at its own size, for the rows; none at 200 x 100 or without actual size.
  // A new one (or a change of settings, when asked) starts a run.
  void refreshNativeSource(bool rerun);
  void runNative();
  void nativeFinished(BackgroundResult result);
  void nativeProgress(std::uint64_t run, int done, int total);
  void nativeFailed(std::uint64_t run, const std::string& message);
  // The window resizable and as large as the picture where the screen has room; the area below
  // the controls.
  void applyNativeGeometry();
  void placeNativeArea();
  void viewChanged();
  // Save, Copy and Save as PNG at the own size; throw while the run is not done.
  const BackgroundResult& currentNativeResult() const;
  std::string nativeSaveName() const;

  LiveDisplay live_;
  PauseButtonEvents pauseEvents_;
  SliderTips tips_;
  ButtonTips buttonTips_;
  DisplayMenu displayMenu_;
  std::optional<SavedResult> lastSave_;
  std::optional<PanelInUse> panel_;
  std::optional<double> refreshRateHz_;  // given on the command line; else the screen's
  // GrayResponse and BlackResponse as they were when the panel file came; the start-up places the
  // disabled sliders by them.
  std::pair<float, float> sliderResponses_;
  bool shownBefore_ = false;

  bool actualSize_ = false;
  bool nativeGeometry_ = false;  // the window resizable, sized for the picture
  QSize nativeClient_;           // its client size, as last asked for or given
  std::string nativePath_;       // of the picture in nativeSource_
  std::shared_ptr<const PicturePlanes> nativeSource_;
  NativeRows nativeRows_;
  std::optional<BackgroundResult> nativeResult_;
  std::uint64_t nativeRun_ = 0;  // the run of the settings in force
  std::optional<int> progressPercent_;
  // A drag of the view: where it began, on the screen and in the picture.
  std::optional<std::pair<QPoint, QPoint>> drag_;
  // Last, so that it stops first: its reports call into the members above.
  std::unique_ptr<BackgroundRendering> background_;
};

}  // namespace tftsim
