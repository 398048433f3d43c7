#include "app_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "painting.h"

namespace tftsim {

QImage appIcon(int size) {
  QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  const double s = size;

  // The monitor: a frame, its screen and a stand.
  const QRectF frame(0.06 * s, 0.12 * s, 0.88 * s, 0.64 * s);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(38, 50, 56));
  painter.drawRoundedRect(frame, 0.07 * s, 0.07 * s);
  QPainterPath stand;
  stand.moveTo(0.40 * s, 0.76 * s);
  stand.lineTo(0.60 * s, 0.76 * s);
  stand.lineTo(0.66 * s, 0.88 * s);
  stand.lineTo(0.34 * s, 0.88 * s);
  stand.closeSubpath();
  painter.drawPath(stand);
  const QRectF screen = frame.adjusted(0.05 * s, 0.05 * s, -0.05 * s, -0.05 * s);
  const QColor screenColour(16, 24, 32);
  painter.setBrush(screenColour);
  painter.drawRoundedRect(screen, 0.02 * s, 0.02 * s);

  // The moving bar and its trail: each earlier copy nearer to the screen's own colour, as a
  // pixel that responds slowly still shows part of the previous frame.
  painter.setClipRect(screen);
  const double barWidth = 0.11 * s;
  const double barTop = screen.top() + 0.06 * s;
  const double barHeight = screen.height() - 0.12 * s;
  const QColor bright(255, 244, 214);
  constexpr int kTrail = 5;
  for (int copy = kTrail; copy >= 0; --copy) {
    const double x = screen.left() + 0.47 * s - copy * 0.075 * s;
    const double strength = copy == 0 ? 1.0 : 0.62 / copy;
    painter.setBrush(mix(screenColour, bright, strength));
    painter.drawRect(QRectF(x, barTop, barWidth, barHeight));
  }
  return icon;
}

}  // namespace tftsim
