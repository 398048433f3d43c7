#include "picture_surface.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <string_view>

#include "core/error.h"
#include "pictures/bmp_reader.h"
#include "pictures/planes_transfer.h"

namespace tftsim {
namespace {

std::atomic<int> liveSurfaces{0};

Error cannotBeMade(std::string_view what) {
  std::string message = "%s cannot be made";
  message.replace(message.find("%s"), 2, what);
  return Error(message);
}

constexpr QRgb opaque(ColourValue colour) {
  // A colour value keeps red in the low byte; an RGB32 word keeps it in bits 16 to 23.
  return 0xFF000000u | (colour & 0xFFu) << 16 | (colour & 0xFF00u) | (colour >> 16 & 0xFFu);
}

}  // namespace

PictureSurface::PictureSurface() { ++liveSurfaces; }

PictureSurface::~PictureSurface() noexcept { --liveSurfaces; }

int PictureSurface::liveCount() noexcept { return liveSurfaces.load(); }

void PictureSurface::setSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    return;
  }
  QImage memory(width, height, QImage::Format_RGB32);
  if (memory.isNull()) {
    throw cannotBeMade("Surface");
  }
  // Defined content instead of whatever the allocator left.
  memory.fill(opaque(0));
  image_ = std::move(memory);
  changed_ = bounds();
}

void PictureSurface::release() noexcept {
  image_ = QImage();
  changed_ = QRect();
}

void PictureSurface::fill(ColourValue colour) {
  if (!image_.isNull()) {
    image_.fill(opaque(colour));
    changed_ = bounds();
  }
}

void PictureSurface::copyFrom(int x, int y, const QRect& sourceRect, const PictureSurface* source) {
  if (source == nullptr || x > width() || y > height()) {
    return;
  }
  // In source coordinates: the rectangle, the source's bounds and this surface's bounds seen
  // through the placement; their intersection is what both clippings leave.
  const QPoint shift(x - sourceRect.x(), y - sourceRect.y());
  const QRect part =
      sourceRect.intersected(source->bounds()).intersected(bounds().translated(-shift));
  if (part.isEmpty()) {
    return;
  }
  const QImage& from = source->image_;
  const auto rowBytes = static_cast<std::size_t>(part.width()) * sizeof(QRgb);
  const qsizetype fromStride = from.bytesPerLine();
  const qsizetype toStride = image_.bytesPerLine();
  const uchar* in = from.constBits() + part.y() * fromStride + part.x() * sizeof(QRgb);
  // bits() detaches only a shared image; no one shares these, so this allocates nothing.
  uchar* out =
      image_.bits() + (part.y() + shift.y()) * toStride + (part.x() + shift.x()) * sizeof(QRgb);
  for (int row = 0; row < part.height(); ++row) {
    std::memcpy(out, in, rowBytes);
    in += fromStride;
    out += toStride;
  }
  changed_ |= part.translated(shift);
}

void PictureSurface::storePlanes(const ColourPlanes& planes) {
  storePlanesRgb32(planes, image_);
  changed_ |= QRect(0, 0, ColourPlanes::kColumns, ColourPlanes::kRows) & bounds();
}

void PictureSurface::loadFromFile(const QString& fileName) { loadPicture(readBmpFile(fileName)); }

void PictureSurface::loadPicture(const QImage& picture) {
  if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
    return;
  }
  // The picture drawn opaque into new memory of its size is the picture in RGB32.
  QImage memory = picture.convertToFormat(QImage::Format_RGB32);
  if (memory.isNull()) {
    throw cannotBeMade("Surface");
  }
  image_ = std::move(memory);
  changed_ = bounds();
}

void PictureSurface::placePicture(const QImage& picture, ColourValue beyond) {
  if (image_.isNull() || picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
    return;
  }
  // Converted before the surface changes, so that a failure leaves it as it was.
  const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
  if (pixels.isNull()) {
    throw cannotBeMade("Surface");
  }
  image_.fill(opaque(beyond));
  const QRect part = pixels.rect() & bounds();
  const auto rowBytes = static_cast<std::size_t>(part.width()) * sizeof(QRgb);
  for (int y = 0; y < part.height(); ++y) {
    std::memcpy(image_.scanLine(y), pixels.constScanLine(y), rowBytes);
  }
  changed_ = bounds();
}

}  // namespace tftsim
