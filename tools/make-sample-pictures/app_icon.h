#pragma once

#include <QImage>

namespace tftsim {

/// The program's icon at a size in pixels (square): a panel with a bright bar moving right and
/// the fading trail that a slow panel leaves behind it. Drawn, not scaled, at each size.
QImage appIcon(int size);

}  // namespace tftsim
