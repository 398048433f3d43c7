#pragma once

// The geometric test patterns, each 200 x 100. The picture moves horizontally on the panel, so
// most patterns put their edges upright, where the blur of a slow panel shows most.

#include <QImage>

namespace tftsim {

/// Black and white bars 1, 2, 4, 8, 16 and 32 pixels wide, one width per band, labelled.
QImage barsPicture();

/// Bands of the levels 0, 51, 102, 153, 204 and 255, rising in the top half, falling below.
QImage levelBandsPicture();

/// Steps of 4 levels from 0 to 40 above a smooth ramp over the same range.
QImage darkRangePicture();

/// Lines of text at several sizes, black on white and white on black, one size unantialiased.
QImage textPicture();

/// White, yellow, cyan, green, magenta, red, blue and black bars, reversed in the bottom third.
QImage colourBarsPicture();

/// Checkerboards with cells of 1, 2, 4, 10 and 20 pixels side by side.
QImage checkerboardPicture();

/// One-pixel lines, vertical, horizontal and at several angles, dark on light and light on dark.
QImage thinLinesPicture();

/// Ramps from 0 to 255 across the picture: gray, red, green, blue, then the hues.
QImage gradientsPicture();

}  // namespace tftsim
