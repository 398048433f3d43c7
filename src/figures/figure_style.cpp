/*
 * Builds the shared label font from a fixed family list, blends two colours channel by channel in
 * Qt's floating-point RGB, and picks the text colour for a cell from its weighted luma.
 */
#include "figure_style.h"

#include <QStringList>

namespace tftsim::figure {

QFont font(int pixelSize, bool bold) {
  QFont font;
  font.setFamilies(QStringList{"Liberation Sans", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

QColor textOn(const QColor& cell) {
  // Uses the usual luma weights, which sum to 1, so pure black gives 0 and white text, and pure
  // white gives 1 and kText.
  const double luminance = 0.299 * cell.redF() + 0.587 * cell.greenF() + 0.114 * cell.blueF();
  return luminance < 0.5 ? QColor(Qt::white) : kText;
}

}  // namespace tftsim::figure
