#pragma once

// Fitting a picture of any size to the model's 200 x 100 pixels. The window takes a picture's
// top-left 200 x 100 pixels, with level 255 where a smaller picture does not reach
// (planes_transfer.h); a photograph rarely has that size, so it may instead be scaled smoothly
// (Qt::SmoothTransformation: area averaging when shrinking, bilinear when enlarging), keeping
// its aspect:
// - cover: the centre of the picture at the model's aspect of 2:1, scaled to 200 x 100, which is
//   the centre of the smallest scaled picture that covers 200 x 100;
// - contain: the whole picture scaled to the largest size within 200 x 100 and centred on level
//   255.
// Sizes are rounded to the nearest pixel, halves up; a picture of the model's size is unchanged.

#include <QImage>

namespace tftsim {

enum class PictureFit {
  TopLeft,  // the window's way: no scaling
  Cover,
  Contain,
};

/// The part of a picture, in its own pixels, that cover scales to 200 x 100: its full height and
/// twice that width, or its full width and half that height, in the middle (left and top when
/// the leftover is odd).
QRect coverRegion(QSize picture);

/// The size and place within 200 x 100 of a picture scaled by contain.
QRect containPlace(QSize picture);

/// The Format_RGB32 picture fitted as `fit` says: 200 x 100 for cover and contain, the picture
/// itself for TopLeft. Throws tftsim::Error when there is no memory for the result.
QImage fitPicture(const QImage& picture, PictureFit fit);

}  // namespace tftsim
