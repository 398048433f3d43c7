#pragma once

// Where the three rows look at a picture larger than a row: one view that they share, of the
// row's size on the screen, at a zoom of 1:1, 2:1 or 4:1 (screen pixels a picture pixel) or fit
// (the whole picture within a row). The origin is the picture pixel at a row's top-left corner:
// across it wraps modulo the picture's width, as the model wraps the picture's columns; down it
// stays within the picture. Fit shows the whole picture from its top-left corner.

#include <QPoint>
#include <QSize>

namespace tftsim {

enum class ViewZoom { Fit, One, Two, Four };

class NativeView {
 public:
  /// A new picture size; the origin goes back to the top-left corner when the size changes.
  void setPicture(QSize picture);
  QSize picture() const { return picture_; }
  /// The size of a row on the screen.
  void setRow(QSize row);
  QSize row() const { return row_; }

  void setZoom(ViewZoom zoom);
  ViewZoom zoom() const { return zoom_; }
  /// The next zoom of more (in) or fewer (out) screen pixels a picture pixel; the same at either
  /// end. Fit takes its place among the others by its own scale.
  void zoomIn();
  void zoomOut();
  /// Screen pixels a picture pixel at the zoom.
  double scale() const { return scaleOf(zoom_); }
  double scaleOf(ViewZoom zoom) const;

  /// The origin as it is drawn: (0, 0) at fit.
  QPoint origin() const;
  /// Moves the origin to a picture pixel: wrapped across, kept within the picture down.
  void setOrigin(QPoint origin);
  /// The picture follows a drag of the screen by this many screen pixels (whole picture pixels).
  void dragBy(QPoint screenPixels);

 private:
  QPoint clamped(QPoint origin) const;

  QSize picture_{1, 1};
  QSize row_{1, 1};
  ViewZoom zoom_ = ViewZoom::One;
  QPoint origin_;
};

}  // namespace tftsim
