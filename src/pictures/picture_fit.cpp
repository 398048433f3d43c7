/*
 * Fits a picture to the model's size. It converts the picture to Format_RGB32, then returns it as
 * it is, cuts out the centre at the model's aspect and scales that, or scales the whole picture
 * into its place on a white canvas. coverRegion and containPlace work out the rectangles in 64-bit
 * integers, rounding halves up. Each Qt call that allocates passes through checked, so a null
 * result throws Error.
 */
#include "picture_fit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/error.h"

namespace tftsim {
namespace {

// round(numerator / denominator), halves up; both positive.
constexpr int rounded(std::int64_t numerator, std::int64_t denominator) {
  // For example, rounded(5, 2) is (10 + 2) / 4 = 3, so 2.5 rounds up to 3.
  return static_cast<int>((2 * numerator + denominator) / (2 * denominator));
}

// Whether the picture is at least as wide, for its height, as the model's W:H.
bool atLeastModelAspect(QSize picture, QSize model) {
  // Cross-multiplying in 64 bits compares the aspects without a rounding division.
  return std::int64_t{picture.width()} * model.height() >=
         std::int64_t{picture.height()} * model.width();
}

QImage checked(QImage image) {
  if (image.isNull()) {
    throw Error("out of memory for fitting the picture");
  }
  return image;
}

QImage scaledTo(const QImage& picture, QSize size) {
  if (picture.size() == size) {
    return picture;
  }
  return checked(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

QRect coverRegion(QSize picture, QSize model) {
  const int w = picture.width();
  const int h = picture.height();
  const std::int64_t mw = model.width();
  const std::int64_t mh = model.height();
  if (atLeastModelAspect(picture, model)) {
    // w * mh >= h * mw, so the width h * mw / mh, rounded, is at most w.
    const int width = std::clamp(rounded(h * mw, mh), 1, w);
    return {(w - width) / 2, 0, width, h};
  }
  // For example, a 100 x 100 picture at 200 x 100 fails the aspect test: its height is
  // rounded(10000, 200) = 50, its top is 25.
  const int height = std::clamp(rounded(w * mh, mw), 1, h);
  return {0, (h - height) / 2, w, height};
}

QRect containPlace(QSize picture, QSize model) {
  const std::int64_t w = picture.width();
  const std::int64_t h = picture.height();
  int width = model.width();
  int height = model.height();
  if (atLeastModelAspect(picture, model)) {
    // For example, 400 x 100 at 200 x 100 keeps width 200, takes height rounded(20000, 400) = 50
    // and is placed at (0, 25).
    height = std::clamp(rounded(h * width, w), 1, model.height());
  } else {
    width = std::clamp(rounded(w * height, h), 1, model.width());
  }
  return {(model.width() - width) / 2, (model.height() - height) / 2, width, height};
}

QImage fitPicture(const QImage& picture, PictureFit fit, QSize model) {
  const QImage rgb = picture.format() == QImage::Format_RGB32
                         ? picture
                         : checked(picture.convertToFormat(QImage::Format_RGB32));
  switch (fit) {
    case PictureFit::TopLeft:
      return rgb;
    case PictureFit::Cover:
      // Cutting the centre out first keeps a very wide picture from being enlarged whole.
      return scaledTo(checked(rgb.copy(coverRegion(rgb.size(), model))), model);
    case PictureFit::Contain: {
      const QRect place = containPlace(rgb.size(), model);
      const QImage scaled = scaledTo(rgb, place.size());
      QImage result = checked(QImage(model, QImage::Format_RGB32));
      result.fill(qRgb(255, 255, 255));
      for (int y = 0; y < place.height(); ++y) {
        // The scaled image is exactly the place's size, so each of its rows lands inside the
        // canvas, 4 bytes per pixel.
        std::memcpy(result.scanLine(place.top() + y) + std::size_t{4} * place.left(),
                    scaled.constScanLine(y), std::size_t{4} * place.width());
      }
      return result;
    }
  }
  // This line is reached only for a value outside the enum.
  return rgb;
}

}  // namespace tftsim
