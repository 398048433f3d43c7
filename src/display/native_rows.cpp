#include "native_rows.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "display_state.h"

namespace tftsim {

void NativeRows::setSource(QImage source) {
  source_ = std::move(source);
  view_.setPicture(source_.size());
  position_ %= std::max(1, source_.width());
  redraw_ = true;
}

void NativeRows::setPerceived(QImage perceived) {
  perceived_ = std::move(perceived);
  redraw_ = true;
}

QRect NativeRows::rowRect(QSize surface, int row) {
  const int height = surface.height() / 3;
  return {0, row * height, surface.width(), height};
}

void drawThroughView(QImage& target, const QRect& rect, const QImage& picture,
                     const NativeView& view, int shift) {
  QPainter painter(&target);
  painter.setClipRect(rect);
  painter.fillRect(rect, Qt::black);
  if (picture.isNull()) {
    return;
  }
  const double scale = view.scale();
  // Fit shrinks the picture: smoothly, so that its text stays legible. Whole zooms repeat pixels.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, view.zoom() == ViewZoom::Fit);
  const int width = picture.width();
  const QPoint origin = view.origin();
  const double rows = std::min<double>(picture.height() - origin.y(), rect.height() / scale);
  int column = (((origin.x() - shift) % width) + width) % width;
  double x = rect.x();
  // Pieces up to the picture's right edge, each followed by the picture again from its column 0.
  while (x < rect.right() + 1) {
    const double left = (rect.right() + 1 - x) / scale;
    const int columns = std::min(width - column, static_cast<int>(std::ceil(left)));
    painter.drawImage(QRectF(x, rect.y(), columns * scale, rows * scale), picture,
                      QRectF(column, origin.y(), columns, rows));
    x += columns * scale;
    column = 0;
  }
}

void NativeRows::tick(DisplayArea& area, int speed) {
  DisplayStateRecord& state = DisplayState;
  if (!area.canDraw()) {
    return;
  }
  PictureSurface& back = area.backSurface();
  QImage& pixels = back.pixelsToPaint();
  if (pixels.size() != surface_) {
    surface_ = pixels.size();
    view_.setRow(rowRect(surface_, 0).size());
    redraw_ = true;
  }
  const int width = std::max(1, source_.width());
  if (redraw_ || state.RedrawNeeded) {
    const bool perceived = state.Running && !perceived_.isNull();
    drawThroughView(pixels, rowRect(surface_, 1), perceived ? perceived_ : source_, view_,
                    perceived ? speed / 2 : 0);
    drawThroughView(pixels, rowRect(surface_, 2), source_, view_, 0);
    back.notePainted(rowRect(surface_, 1) | rowRect(surface_, 2));
    // A surface made afresh is black: the top row too, also while paused.
    drawThroughView(pixels, rowRect(surface_, 0), source_, view_, position_);
    back.notePainted(rowRect(surface_, 0));
  }
  redraw_ = false;
  state.RedrawNeeded = false;
  if (state.Running) {
    position_ = (position_ + speed) % width;
    drawThroughView(pixels, rowRect(surface_, 0), source_, view_, position_);
    back.notePainted(rowRect(surface_, 0));
  }
  area.present();
}

}  // namespace tftsim
