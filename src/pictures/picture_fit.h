#pragma once

// Fitting a picture of any size to the size the model works at, W x H: the window's 200 x 100
// unless a program is asked for another. The window takes a picture's top-left W x H pixels, with
// level 255 where a smaller picture does not reach (planes_transfer.h); a photograph rarely has
// that size, so it may instead be scaled smoothly (Qt::SmoothTransformation: area averaging when
// shrinking, bilinear when enlarging), keeping its aspect:
// - cover: the centre of the picture at the model's aspect of W:H, scaled to W x H, which is the
//   centre of the smallest scaled picture that covers W x H;
// - contain: the whole picture scaled to the largest size within W x H and centred on level 255.
// Sizes are rounded to the nearest pixel, halves up; a picture of the model's size is unchanged.

#include <QImage>

namespace tftsim {

enum class PictureFit {
  TopLeft,  // the window's way: no scaling
  Cover,
  Contain,
};

/// The window's size, which the fit takes unless told another.
inline const QSize kWindowModelSize(200, 100);

/// The part of a picture, in its own pixels, that cover scales to the model's size: its full
/// height and the width of the model's aspect, or its full width and that height, in the middle
/// (left and top when the leftover is odd). At 200 x 100: twice the height, or half the width.
QRect coverRegion(QSize picture, QSize model = kWindowModelSize);

/// The size and place within the model's size of a picture scaled by contain.
QRect containPlace(QSize picture, QSize model = kWindowModelSize);

/// The Format_RGB32 picture fitted as `fit` says: the model's size for cover and contain, the
/// picture itself for TopLeft. Throws tftsim::Error when there is no memory for the result.
QImage fitPicture(const QImage& picture, PictureFit fit, QSize model = kWindowModelSize);

}  // namespace tftsim
