#include "picture_fit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/colour_planes.h"
#include "core/error.h"

namespace tftsim {
namespace {

constexpr std::int64_t kWidth = ColourPlanes::kColumns;
constexpr std::int64_t kHeight = ColourPlanes::kRows;

// round(numerator / denominator), halves up; both positive.
constexpr int rounded(std::int64_t numerator, std::int64_t denominator) {
  return static_cast<int>((2 * numerator + denominator) / (2 * denominator));
}

// Whether the picture is at least as wide, for its height, as the model's 2:1.
bool atLeastModelAspect(QSize picture) {
  return std::int64_t{picture.width()} * kHeight >= std::int64_t{picture.height()} * kWidth;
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

QRect coverRegion(QSize picture) {
  const int w = picture.width();
  const int h = picture.height();
  if (atLeastModelAspect(picture)) {
    const int width = 2 * h;
    return {(w - width) / 2, 0, width, h};
  }
  // Below 2:1, so w < 2h and half the width, rounded up, is at most h.
  const int height = (w + 1) / 2;
  return {0, (h - height) / 2, w, height};
}

QRect containPlace(QSize picture) {
  const std::int64_t w = picture.width();
  const std::int64_t h = picture.height();
  int width = static_cast<int>(kWidth);
  int height = static_cast<int>(kHeight);
  if (atLeastModelAspect(picture)) {
    height = std::max(1, rounded(h * kWidth, w));
  } else {
    width = std::max(1, rounded(w * kHeight, h));
  }
  return {static_cast<int>(kWidth - width) / 2, static_cast<int>(kHeight - height) / 2, width,
          height};
}

QImage fitPicture(const QImage& picture, PictureFit fit) {
  const QImage rgb = picture.format() == QImage::Format_RGB32
                         ? picture
                         : checked(picture.convertToFormat(QImage::Format_RGB32));
  const QSize model(static_cast<int>(kWidth), static_cast<int>(kHeight));
  switch (fit) {
    case PictureFit::TopLeft:
      return rgb;
    case PictureFit::Cover:
      // Cutting the centre out first keeps a very wide picture from being enlarged whole.
      return scaledTo(checked(rgb.copy(coverRegion(rgb.size()))), model);
    case PictureFit::Contain: {
      const QRect place = containPlace(rgb.size());
      const QImage scaled = scaledTo(rgb, place.size());
      QImage result = checked(QImage(model, QImage::Format_RGB32));
      result.fill(qRgb(255, 255, 255));
      for (int y = 0; y < place.height(); ++y) {
        std::memcpy(result.scanLine(place.top() + y) + std::size_t{4} * place.left(),
                    scaled.constScanLine(y), std::size_t{4} * place.width());
      }
      return result;
    }
  }
  return rgb;
}

}  // namespace tftsim
