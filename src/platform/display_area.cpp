/*
 * Geometry writes and Qt's own resizes both end in changeSurfaceSize. Once the area has
 * initialised at its first showing, that call wraps a re-made back surface in the finalise and
 * initialise events. Two depth counters carry state through these re-entrant calls: ownWriteDepth_
 * stops resizeEvent from following a size that writeGeometry follows itself, and eventDepth_ keeps
 * canDraw false while a surface handler runs. present sends only the changed rectangle, through
 * the swap window when there is one, otherwise through a repaint that paintEvent serves from the
 * back image.
 */
#include "display_area.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QtGlobal>
#include <algorithm>

#ifdef TFTSIM_SWAP_PRESENTING
#include "swap_presenter.h"
#endif

namespace tftsim {
namespace {

// Keeps each side at least 1, so a 0 by 300 widget still gets a 1 by 300 surface.
QSize atLeastOnePixel(QSize size) {
  return {std::max(1, size.width()), std::max(1, size.height())};
}

// Raises a counter for the life of a scope and lowers it on leaving, including when a handler
// throws, so the counter never stays raised.
class DepthScope {
 public:
  explicit DepthScope(int& depth) : depth_(depth) { ++depth_; }
  ~DepthScope() { --depth_; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;

 private:
  int& depth_;
};

}  // namespace

// Used where Qt delivered the cause. A std::exception goes to the error handler, or to qWarning
// when no handler is set.
template <typename Work>
void DisplayArea::reportingErrors(Work&& work) noexcept {
  try {
    work();
  } catch (const std::exception& error) {
    if (onError_) {
      onError_(error);
    } else {
      qWarning("%s", error.what());
    }
  }
}

DisplayArea::DisplayArea(QWidget* parent) : QWidget(parent), surfaceSize_(atLeastOnePixel(size())) {
  // Every paint covers the whole area, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
}

DisplayArea::~DisplayArea() noexcept {
  reportingErrors([this] { finalize(); });
}

void DisplayArea::setLeft(int left) { writeGeometry(QRect(left, y(), width(), height())); }

void DisplayArea::setTop(int top) { writeGeometry(QRect(x(), top, width(), height())); }

void DisplayArea::setWidth(int width) { writeGeometry(QRect(x(), y(), width, height())); }

void DisplayArea::setHeight(int height) { writeGeometry(QRect(x(), y(), width(), height)); }

void DisplayArea::setSurfaceWidth(int width) {
  changeSurfaceSize(QSize(width, surfaceSize_.height()));
}

void DisplayArea::setSurfaceHeight(int height) {
  changeSurfaceSize(QSize(surfaceSize_.width(), height));
}

void DisplayArea::writeGeometry(const QRect& geometry) {
  {
    // While this count is above zero, resizeEvent leaves the size to this write.
    DepthScope own(ownWriteDepth_);
    setGeometry(geometry);
  }
  // Outside Qt's resize delivery, so that a handler's error reaches our caller.
  followWidgetSize();
}

void DisplayArea::followWidgetSize() { changeSurfaceSize(size()); }

bool DisplayArea::canDraw() const {
  return initialized_ && eventDepth_ == 0 && !back_.image().isNull();
}

// Reads the widget's size at the first showing, because earlier size changes only recorded a size.
// If making the surface throws, initialized_ stays false, and showEvent does not try again.
void DisplayArea::initialize() {
  surfaceSize_ = atLeastOnePixel(size());
  back_.setSize(surfaceSize_.width(), surfaceSize_.height());
  initialized_ = true;
  raiseInitialize();
}

// Before initialisation, only the size is recorded. After it, a change from 640x480 to 800x480
// raises finalise, makes an 800x480 surface, then raises initialise. An equal size returns early,
// which ends the inner run when an initialise handler sets the same size again.
void DisplayArea::changeSurfaceSize(QSize size) {
  size = atLeastOnePixel(size);
  if (size == surfaceSize_) {
    return;
  }
  surfaceSize_ = size;
  if (!initialized_) {
    return;
  }
  raiseFinalize();
  try {
    back_.setSize(size.width(), size.height());
  } catch (...) {
    initialized_ = false;
    back_.release();
    throw;
  }
  raiseInitialize();
}

// The flag is set before the handler runs, so a handler that resizes the area gets a matching
// finalise in the inner run.
void DisplayArea::raiseInitialize() {
  initializeRaised_ = true;
  DepthScope inEvent(eventDepth_);
  if (onInitialize_) {
    onInitialize_();
  }
}

// The flag is cleared before the handler runs, so re-entry or a second finalize cannot raise
// finalise twice for one initialise.
void DisplayArea::raiseFinalize() {
  if (!initializeRaised_) {
    return;
  }
  initializeRaised_ = false;
  DepthScope inEvent(eventDepth_);
  if (onFinalize_) {
    onFinalize_();
  }
}

// ReleaseBack lets the surface go when the function ends, even if the finalise handler throws.
void DisplayArea::finalize() {
  if (!initialized_) {
    return;
  }
  initialized_ = false;
  struct ReleaseBack {
    PictureSurface& back;
    ~ReleaseBack() { back.release(); }
  } release{back_};
  raiseFinalize();
}

void DisplayArea::present() {
  if (!canDraw()) {
    return;
  }
  ++presentCount_;
  // What did not change is on the screen already; a repaint the window system asks for still
  // shows everything.
  const QRect changed = unsent_ | back_.takeChangedArea();
#ifdef TFTSIM_SWAP_PRESENTING
  // A swap that showed nothing keeps the rectangle in unsent_ for the next present and reports a
  // swap time of zero.
  if (swapWindow_ != nullptr) {
    const bool shown = swapWindow_->present(changed);
    lastSwap_ = shown ? swapWindow_->lastSwapDuration() : std::chrono::nanoseconds(0);
    unsent_ = shown ? QRect() : changed;
    return;
  }
#endif
  unsent_ = QRect();
  if (!changed.isEmpty()) {
    repaint(changed);
  }
}

// Going back to raster deletes the container, and the window it took over with it; update then
// redraws everything. A swap window that is not usable leaves the area raster. A usable one gets
// the whole surface marked unsent for its first swap.
void DisplayArea::setPresentation(Presentation presentation) {
  if (presentation == this->presentation()) {
    return;
  }
  lastSwap_ = std::chrono::nanoseconds(0);
  if (presentation == Presentation::Raster) {
    swapWindow_ = nullptr;
    swapContainer_.reset();
    update();
    return;
  }
#ifdef TFTSIM_SWAP_PRESENTING
  auto window = std::make_unique<SwapPresenter>(back_);
  if (!window->isUsable()) {
    return;
  }
  swapWindow_ = window.get();
  swapContainer_.reset(QWidget::createWindowContainer(window.release(), this));
  swapContainer_->setFocusPolicy(Qt::NoFocus);
  swapContainer_->setGeometry(rect());
  swapContainer_->show();
  unsent_ = back_.bounds();
#endif
}

DisplayArea::Presentation DisplayArea::presentation() const {
  return swapWindow_ != nullptr ? Presentation::Swap : Presentation::Raster;
}

void DisplayArea::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!initAttempted_) {
    initAttempted_ = true;
    reportingErrors([this] { initialize(); });
  }
}

void DisplayArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (swapContainer_) {
    swapContainer_->setGeometry(rect());
  }
  if (ownWriteDepth_ == 0) {
    reportingErrors([this] { followWidgetSize(); });
  }
}

// With no surface, the window colour fills the area. Source composition copies the pixels as they
// are. A 320x240 surface in a 400x300 widget leaves an 80x300 strip on the right and a 320x60
// strip below, both painted black.
void DisplayArea::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QImage& image = back_.image();
  if (!initialized_ || image.isNull()) {
    painter.fillRect(rect(), palette().window());
    return;
  }
  const QRect part = event->rect() & image.rect();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(part.topLeft(), image, part);
  // Only when the surface was sized apart from the widget: the strips it does not cover.
  if (width() > image.width()) {
    painter.fillRect(image.width(), 0, width() - image.width(), height(), Qt::black);
  }
  if (height() > image.height()) {
    painter.fillRect(0, image.height(), image.width(), height() - image.height(), Qt::black);
  }
}

}  // namespace tftsim
