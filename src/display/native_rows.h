#pragma once

// The three rows at a picture's own size: the sharp picture moving right by Speed at every
// refresh, wrapping modulo its width as the model does; the perceived picture, Speed div 2 to
// the right (the sharp one in its place during Pause); and the sharp picture at rest. Moving
// left, down or up, the top row moves that way, wrapping over the width or the height, and the
// perceived picture is drawn Speed div 2 that way. The back
// surface's height is shared by the three rows, each a third of it, and all three show the
// picture through one NativeView. Until a perceived picture has come, the middle row shows the
// sharp one; a new one replaces it whenever it comes, at the next tick.

#include <QImage>
#include <QRect>
#include <QSize>

#include "core/direction.h"
#include "native_view.h"
#include "platform/display_area.h"

namespace tftsim {

class NativeRows final {
 public:
  /// The sharp picture, Format_RGB32; the perceived one goes until the next setPerceived.
  void setSource(QImage source);
  void setPerceived(QImage perceived);
  const QImage& source() const { return source_; }
  const QImage& perceived() const { return perceived_; }
  bool hasPicture() const { return !source_.isNull(); }

  NativeView& view() { return view_; }
  const NativeView& view() const { return view_; }
  /// After a change of the view: the next tick draws every row.
  void viewChanged() { redraw_ = true; }

  /// One frame tick on the area, at the speed: nothing while the area cannot draw; the middle
  /// and bottom rows when something changed (the view, a picture, Pause, the surface's size),
  /// the top row while the display runs (DisplayState.Running); then presents.
  void tick(DisplayArea& area, int speed, Direction direction = Direction::Right);
  /// How far right the top row has moved the picture, 0..width - 1.
  int position() const { return position_; }
  /// How far down the top row has moved the picture, 0..height - 1.
  int verticalPosition() const { return verticalPosition_; }

  /// The rectangle of row 0, 1 or 2 on a back surface of this size.
  static QRect rowRect(QSize surface, int row);

 private:
  QImage source_;
  QImage perceived_;
  NativeView view_;
  int position_ = 0;
  int verticalPosition_ = 0;
  bool redraw_ = true;
  QSize surface_;
};

/// Draws the picture shifted right by `shift` columns, wrapping modulo its width, into the
/// rectangle of the target through the view: the rectangle's pixel (x, y) shows the picture's
/// ((origin.x + x / scale - shift) mod width, origin.y + y / scale), black below the picture.
void drawThroughView(QImage& target, const QRect& rect, const QImage& picture,
                     const NativeView& view, int shift);

/// The same shifted right by shift.x() columns and down by shift.y() rows, wrapping modulo the
/// width and the height: the pixel (x, y) shows the picture's ((origin.x + x / scale - shift.x)
/// mod width, (origin.y + y / scale - shift.y) mod height), black below the picture's last row
/// as seen from the origin.
void drawThroughView(QImage& target, const QRect& rect, const QImage& picture,
                     const NativeView& view, QPoint shift);

}  // namespace tftsim
