/*
 * Wires a DisplayArea's events to a PictureDisplay and a FrameTimer. Each tick goes to NativeRows
 * when rows holding a picture are shown, and to the picture display otherwise. The recompute calls
 * count themselves and run the sequences with the display's busy flags.
 */
#include "live_display.h"

#include <exception>
#include <utility>

#include "core/simulation_state.h"
#include "display_state.h"

namespace tftsim {

LiveDisplay::LiveDisplay(DisplayArea& area, StartUp startUp, DisplayArea::ErrorHandler onError)
    : area_(area), display_(area), onError_(std::move(onError)) {
  // startUp is moved into the handler, so it lives as long as the area keeps that handler.
  area_.setOnInitializeSurface([this, startUp = std::move(startUp)] { startUp(*this); });
  area_.setOnFinalizeSurface([this] { display_.releasePictureSurfaces(); });
  area_.setOnError(onError_);
  frameTimer_.setActiveOnly(true);
  frameTimer_.setOnTimer([this] { tick(); });
}

LiveDisplay::~LiveDisplay() noexcept {
  // stop() comes first: finalising the area fires the finalise handler, which must still release
  // the picture surfaces before the handlers are cleared.
  stop();
  // The area may outlive this: it must not call into what is gone.
  area_.setOnInitializeSurface({});
  area_.setOnFinalizeSurface({});
}

void LiveDisplay::startTicking() {
  frameTimer_.followScreenOf(&area_);
  // Ticks paced by the vertical blank where a buffer swap waits for it, else by the screen's rate.
  frameTimer_.setPacing(FrameTimer::pacingFromEnvironment(), &area_);
  frameTimer_.setEnabled(true);
}

void LiveDisplay::stop() noexcept {
  frameTimer_.setEnabled(false);
  try {
    // An exception here cannot leave this noexcept function; it goes to the error handler, or is
    // dropped when there is none.
    area_.finalize();
  } catch (const std::exception& error) {
    if (onError_) {
      onError_(error);
    }
  }
}

void LiveDisplay::makeSurfacesAndRecompute() {
  display_.CreatePictureSurfaces();
  recomputeWithPicture();
}

void LiveDisplay::recompute() {
  ++recomputes_;
  recomputeWhileBusy(display_);
}

void LiveDisplay::recomputeWithPicture() {
  ++recomputes_;
  ++pictureRecomputes_;
  recomputeWithPictureWhileBusy(display_);
}

void LiveDisplay::tick() {
  // The clock is read only when an observer is set.
  const Clock::time_point start = tickObserver_ ? Clock::now() : Clock::time_point();
  if (nativeRows_ != nullptr && nativeRows_->hasPicture()) {
    nativeRows_->tick(area_, SimulationState.Speed, SimulationState.MotionDirection);
  } else {
    display_.tick();
  }
  if (tickObserver_) {
    tickObserver_(start, Clock::now() - start);
  }
}

}  // namespace tftsim
