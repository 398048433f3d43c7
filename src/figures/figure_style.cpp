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

}  // namespace tftsim::figure
