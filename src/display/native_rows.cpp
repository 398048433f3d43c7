/*
 * Draws three rows of a picture at its own size onto the area's back surface, each through the
 * shared NativeView. drawThroughView paints a picture with wrap-around shifts in bands and pieces.
 * tick() repaints the middle and bottom rows only after a change, then moves the top row while the
 * display runs and presents the frame. tick() consumes DisplayState.RedrawNeeded.
 */
#include "native_rows.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "display_state.h"
#include "frame_layout.h"

namespace tftsim {

void NativeRows::setSource(QImage source) {
  source_ = std::move(source);
  view_.setPicture(source_.size());
  // This keeps the positions inside the new picture; max(1) avoids taking a remainder by zero for
  // a null image. A position of 350 with a new width of 300 becomes 50.
  position_ %= std::max(1, source_.width());
  verticalPosition_ %= std::max(1, source_.height());
  redraw_ = true;
}

void NativeRows::setPerceived(QImage perceived) {
  perceived_ = std::move(perceived);
  redraw_ = true;
}

QRect NativeRows::rowRect(QSize surface, int row) {
  // Any remainder rows stay unused: a 361-pixel surface gives three rows of 120, and the last
  // pixel row is never drawn.
  const int height = surface.height() / 3;
  return {0, row * height, surface.width(), height};
}

void drawThroughView(QImage& target, const QRect& rect, const QImage& picture,
                     const NativeView& view, int shift) {
  // The int overload shifts across only, with no vertical shift.
  drawThroughView(target, rect, picture, view, QPoint(shift, 0));
}

void drawThroughView(QImage& target, const QRect& rect, const QImage& picture,
                     const NativeView& view, QPoint shift) {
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
  const int height = picture.height();
  const QPoint origin = view.origin();
  // This is the number of picture rows to draw. With origin.y 0, a height of 100, a rect 120 high
  // and scale 1, it is 100, and the last 20 rows stay black.
  double rows = std::min<double>(height - origin.y(), rect.height() / scale);
  // The double remainder keeps a negative value in range. With origin.y 0 and a height of 100,
  // shift.y 30 starts at row 70, and shift.y -30 starts at row 30.
  int row = (((origin.y() - shift.y()) % height) + height) % height;
  double y = rect.y();
  // Bands down to the picture's last row, each followed by the picture again from its row 0;
  // without a shift down, one band.
  while (rows > 0) {
    const double band = std::min<double>(height - row, rows);
    int column = (((origin.x() - shift.x()) % width) + width) % width;
    double x = rect.x();
    // Pieces up to the picture's right edge, each followed by the picture again from its column
    // 0.
    while (x < rect.right() + 1) {
      const double left = (rect.right() + 1 - x) / scale;
      // ceil draws the last partial column, and the clip rect cuts it. At scale 2 with 5 pixels
      // left, that is 3 columns.
      const int columns = std::min(width - column, static_cast<int>(std::ceil(left)));
      painter.drawImage(QRectF(x, y, columns * scale, band * scale), picture,
                        QRectF(column, row, columns, band));
      x += columns * scale;
      column = 0;
    }
    y += band * scale;
    rows -= band;
    row = 0;
  }
}

void NativeRows::tick(DisplayArea& area, int speed, Direction direction) {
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
  const int height = std::max(1, source_.height());
  // The top row is drawn here too, because a freshly made surface is black even while paused.
  if (redraw_ || state.RedrawNeeded) {
    const bool perceived = state.Running && !perceived_.isNull();
    const RowShift shift = middleRowShift(speed, direction);
    drawThroughView(pixels, rowRect(surface_, 1), perceived ? perceived_ : source_, view_,
                    perceived ? QPoint(shift.across, shift.down) : QPoint());
    drawThroughView(pixels, rowRect(surface_, 2), source_, view_, 0);
    back.notePainted(rowRect(surface_, 1) | rowRect(surface_, 2));
    // A surface made afresh is black: the top row too, also while paused.
    drawThroughView(pixels, rowRect(surface_, 0), source_, view_,
                    QPoint(position_, verticalPosition_));
    back.notePainted(rowRect(surface_, 0));
  }
  redraw_ = false;
  // Clearing the shared flag here consumes it for the whole display.
  state.RedrawNeeded = false;
  if (state.Running) {
    switch (direction) {
      case Direction::Right:
        position_ = (position_ + speed) % width;
        break;
      case Direction::Left:
        // Adding width before subtracting keeps the value non-negative. Position 5, speed 20 and
        // width 300 give 285.
        position_ = (position_ + width - speed % width) % width;
        break;
      case Direction::Down:
        verticalPosition_ = (verticalPosition_ + speed) % height;
        break;
      case Direction::Up:
        verticalPosition_ = (verticalPosition_ + height - speed % height) % height;
        break;
    }
    // While paused, the top row keeps whatever was last drawn.
    drawThroughView(pixels, rowRect(surface_, 0), source_, view_,
                    QPoint(position_, verticalPosition_));
    back.notePainted(rowRect(surface_, 0));
  }
  area.present();
}

}  // namespace tftsim
