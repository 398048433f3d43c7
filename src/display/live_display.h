#pragma once

// A display area's picture display, frame timer and recompute sequences, wired once for every
// program that shows the frames (the main window, tftsim-pacing-check):
//   area's initialise event -> the owner's start-up sequence, which ends with
//                              makeSurfacesAndRecompute()
//   area's finalise event   -> PictureDisplay::releasePictureSurfaces()
//   area's errors           -> the owner's error handler
//   frame timer's tick      -> PictureDisplay::tick(), or NativeRows::tick() while the owner
//                              shows rows at a picture's own size
// The owner places the area and starts the ticks when it is ready. The area must outlive this;
// stop(), or the destructor, finalises the area while the picture display still holds the
// surfaces.

#include <chrono>
#include <functional>
#include <utility>

#include "display/native_rows.h"
#include "display/picture_display.h"
#include "platform/display_area.h"
#include "platform/frame_timer.h"

namespace tftsim {

class LiveDisplay final {
 public:
  /// The owner's start-up sequence, given this display to end with makeSurfacesAndRecompute().
  using StartUp = std::function<void(LiveDisplay&)>;
  using Clock = std::chrono::steady_clock;
  /// Told after every tick when it began and how long the picture display's part took.
  using TickObserver = std::function<void(Clock::time_point start, Clock::duration work)>;

  /// Wires the area as above; startUp runs at each of its initialise events.
  LiveDisplay(DisplayArea& area, StartUp startUp, DisplayArea::ErrorHandler onError);
  ~LiveDisplay() noexcept;
  LiveDisplay(const LiveDisplay&) = delete;
  LiveDisplay& operator=(const LiveDisplay&) = delete;

  DisplayArea& area() { return area_; }
  PictureDisplay& display() { return display_; }
  const PictureDisplay& display() const { return display_; }
  FrameTimer& frameTimer() { return frameTimer_; }
  const FrameTimer& frameTimer() const { return frameTimer_; }

  /// Ticks at the refresh rate of the area's screen, paced as TFTSIM_PACING asks.
  void startTicking();
  /// No more ticks, and the area finalised; an error goes to the error handler. Idempotent.
  void stop() noexcept;

  /// CreatePictureSurfaces, then RecomputeWithPicture: how a start-up sequence ends.
  void makeSurfacesAndRecompute();
  /// Recompute and RecomputeWithPicture with the display's flags (display_state.h).
  void recompute();
  void recomputeWithPicture();
  /// Recompute sequences started here, all of them and those that reloaded the source picture.
  int recomputeCount() const { return recomputes_; }
  int pictureRecomputeCount() const { return pictureRecomputes_; }

  /// Rows at a picture's own size in place of the picture display's, while they hold a
  /// picture; none (null) at first. They must outlive their use here.
  void showNativeRows(NativeRows* rows) { nativeRows_ = rows; }
  NativeRows* nativeRows() const { return nativeRows_; }

  /// For a diagnostic that times the ticks; none at first.
  void setTickObserver(TickObserver observer) { tickObserver_ = std::move(observer); }

 private:
  void tick();

  DisplayArea& area_;
  PictureDisplay display_;
  FrameTimer frameTimer_;
  DisplayArea::ErrorHandler onError_;
  TickObserver tickObserver_;
  NativeRows* nativeRows_ = nullptr;
  int recomputes_ = 0;
  int pictureRecomputes_ = 0;
};

}  // namespace tftsim
