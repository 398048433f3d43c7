#include "opaque_picture.h"

#include <QColorSpace>
#include <QPixelFormat>
#include <QRgba64>
#include <algorithm>
#include <cstdint>

#include "core/error.h"

namespace tftsim {
namespace {

constexpr std::uint64_t kMax16 = 65535;

// Wider than eight bits a channel: the conversion to RGB32 would truncate or round on its own.
bool hasWideChannels(const QImage& picture) {
  const QPixelFormat format = picture.pixelFormat();
  if (format.colorModel() == QPixelFormat::Grayscale ||
      format.colorModel() == QPixelFormat::Alpha) {
    return picture.depth() > 8;
  }
  return format.redSize() > 8 || format.greenSize() > 8 || format.blueSize() > 8;
}

bool isPremultiplied(const QImage& picture) {
  return picture.pixelFormat().premultiplied() == QPixelFormat::Premultiplied;
}

// round(numerator / denominator) for an odd denominator, where no exact half occurs.
constexpr std::uint64_t roundedQuotient(std::uint64_t numerator, std::uint64_t denominator) {
  return (2 * numerator + denominator) / (2 * denominator);
}

// One 16-bit channel of a straight-alpha pixel over white, rounded once to eight bits: the
// composed 16-bit level (c * a + M * (M - a)) / M, divided by 257, in one exact division.
constexpr int overWhite(std::uint64_t channel, std::uint64_t alpha) {
  return static_cast<int>(
      roundedQuotient(channel * alpha + kMax16 * (kMax16 - alpha), kMax16 * 257));
}

// The same for a premultiplied pixel, whose composed level is c + M - a exactly.
constexpr int premultipliedOverWhite(std::uint64_t channel, std::uint64_t alpha) {
  const std::uint64_t composed = std::min(channel + kMax16 - alpha, kMax16);
  return static_cast<int>(roundedQuotient(composed, 257));
}

// A band of rows at a time, so that a large picture never needs a 64-bit copy of itself.
constexpr int kBandRows = 64;

QImage composedOverWhite(const QImage& picture) {
  QImage result(picture.size(), QImage::Format_RGB32);
  if (result.isNull()) {
    throw Error("out of memory for a picture of " + std::to_string(picture.width()) + " x " +
                std::to_string(picture.height()) + " pixels");
  }
  const bool premultiplied = isPremultiplied(picture);
  const QImage::Format wide =
      premultiplied ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64;
  for (int top = 0; top < picture.height(); top += kBandRows) {
    const int rows = std::min(kBandRows, picture.height() - top);
    const QImage band = picture.copy(0, top, picture.width(), rows).convertToFormat(wide);
    if (band.isNull()) {
      throw Error("out of memory for a band of the picture");
    }
    for (int y = 0; y < rows; ++y) {
      const auto* in = reinterpret_cast<const QRgba64*>(band.constScanLine(y));
      auto* out = reinterpret_cast<QRgb*>(result.scanLine(top + y));
      for (int x = 0; x < picture.width(); ++x) {
        const QRgba64 p = in[x];
        const auto compose = premultiplied ? premultipliedOverWhite : overWhite;
        out[x] = qRgb(compose(p.red(), p.alpha()), compose(p.green(), p.alpha()),
                      compose(p.blue(), p.alpha()));
      }
    }
  }
  return result;
}

}  // namespace

int levelOverWhite(int level, int alpha) {
  // Qt widens eight bits to sixteen as v * 257 before it composes.
  return overWhite(std::uint64_t(level) * 257, std::uint64_t(alpha) * 257);
}

QImage opaquePicture(const QImage& picture) {
  if (picture.isNull()) {
    return {};
  }
  QImage result = picture.hasAlphaChannel() || hasWideChannels(picture)
                      ? composedOverWhite(picture)
                      : picture.convertToFormat(QImage::Format_RGB32);
  if (result.isNull()) {
    throw Error("out of memory for a picture of " + std::to_string(picture.width()) + " x " +
                std::to_string(picture.height()) + " pixels");
  }
  result.setColorSpace(QColorSpace());
  return result;
}

}  // namespace tftsim
