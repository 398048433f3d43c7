#pragma once

// The widget the frames are shown in. It owns the back surface the frame tick draws on: black
// when made or re-made, never cleared otherwise, its size following the widget's size.
//
// Surface events are raised synchronously. The area initialises once, at its first showing, and
// then raises the initialise event. A change of its size while initialised raises the finalise
// event, re-makes the back surface at the new size and raises the initialise event again, all
// inside the call that changed the size, so an initialise handler that resizes the area is
// re-entered and the inner run completes first. The finalise event comes only after an initialise
// event, and once more when the area is finalised (finalize(), or its destruction).
//
// Errors: a handler's exception passes out of the area's own calls (setWidth and the other
// writes, finalize) to their caller. Where Qt itself delivered the cause (the first showing, a
// resize made through QWidget's own setters, destruction), the area catches it there, since an
// exception must not cross Qt's event delivery, and passes it to the error handler.

#include <QWidget>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "picture_surface.h"

namespace tftsim {

class SwapPresenter;

class DisplayArea final : public QWidget {
 public:
  using SurfaceHandler = std::function<void()>;
  /// Shows the error to the user; must not throw. Without one, the message goes to qWarning.
  using ErrorHandler = std::function<void(const std::exception&)>;

  explicit DisplayArea(QWidget* parent = nullptr);
  ~DisplayArea() noexcept override;

  void setOnInitializeSurface(SurfaceHandler handler) { onInitialize_ = std::move(handler); }
  void setOnFinalizeSurface(SurfaceHandler handler) { onFinalize_ = std::move(handler); }
  void setOnError(ErrorHandler handler) { onError_ = std::move(handler); }

  /// Geometry writes, each taking effect at once; a size change re-initialises as above.
  void setLeft(int left);
  void setTop(int top);
  void setWidth(int width);
  void setHeight(int height);
  /// The back surface's size apart from the widget's (at least 1 each way); the next change of
  /// the widget's size makes them equal again.
  void setSurfaceWidth(int width);
  void setSurfaceHeight(int height);
  QSize surfaceSize() const { return surfaceSize_; }

  bool isInitialized() const { return initialized_; }
  /// Initialised, not inside its own initialisation or finalisation, and the back surface usable.
  bool canDraw() const;
  /// The surface the frame is composed on; valid while canDraw().
  PictureSurface& backSurface() { return back_; }
  const PictureSurface& backSurface() const { return back_; }

  /// Shows the back surface on the screen, unscaled at the area's top-left, when canDraw().
  void present();
  /// Presents made so far.
  std::uint64_t presentCount() const { return presentCount_; }

  /// Raster: Qt's backing store, which waits for nothing. Swap: an OpenGL window whose buffer
  /// swap may wait for the vertical blank; where OpenGL cannot be had the area stays raster.
  enum class Presentation { Raster, Swap };
  void setPresentation(Presentation presentation);
  Presentation presentation() const;
  /// How long the last present's buffer swap took; zero when it made none.
  std::chrono::nanoseconds lastSwapDuration() const { return lastSwap_; }

  /// Raises the finalise event (once) and lets the back surface go; idempotent. The owner of the
  /// finalise handler calls it before that handler's target goes away.
  void finalize();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void initialize();
  void writeGeometry(const QRect& geometry);
  void followWidgetSize();
  void changeSurfaceSize(QSize size);
  void raiseInitialize();
  void raiseFinalize();
  template <typename Work>
  void reportingErrors(Work&& work) noexcept;

  SurfaceHandler onInitialize_;
  SurfaceHandler onFinalize_;
  ErrorHandler onError_;
  PictureSurface back_;
  QSize surfaceSize_;
  QRect unsent_;  // changed on the back surface but not yet shown
  // The swap window and the widget that embeds it; a child, deleted before the area.
  SwapPresenter* swapWindow_ = nullptr;
  std::unique_ptr<QWidget> swapContainer_;
  std::chrono::nanoseconds lastSwap_{0};
  std::uint64_t presentCount_ = 0;
  int eventDepth_ = 0;     // inside a surface event: no drawing
  int ownWriteDepth_ = 0;  // inside setGeometry for one of our writes: the write follows itself
  bool initAttempted_ = false;
  bool initialized_ = false;
  bool initializeRaised_ = false;
};

}  // namespace tftsim
