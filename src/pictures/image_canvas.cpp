/*
 * Adapts QImage to PictureCanvas in colour values. The writable canvas converts the image it
 * refers to into RGB32 and writes scan lines directly; the read-only one keeps its own RGB32 copy.
 * Both read through one helper that swaps red and blue and gives kInvalidColour outside the image.
 */
#include "image_canvas.h"

namespace tftsim {
namespace {

// QImage keeps an RGB32 pixel as 0xAARRGGBB, red in bits 16 to 23; a colour value has red in
// bits 0 to 7. Swapping the outer two bytes converts either way.
constexpr std::uint32_t swapRedBlue(std::uint32_t v) {
  // For example 0xFF112233 becomes 0x00332211, with the alpha byte dropped.
  return (v >> 16 & 0xFFu) | (v & 0xFF00u) | (v & 0xFFu) << 16;
}

bool inside(const QImage& image, int x, int y) {
  return x >= 0 && y >= 0 && x < image.width() && y < image.height();
}

ColourValue readPixel(const QImage& image, int x, int y) {
  if (!inside(image, x, y)) {
    return kInvalidColour;
  }
  // Other formats go through QImage::pixel, since the 32-bit scan-line cast holds only for RGB32
  // rows.
  if (image.format() != QImage::Format_RGB32) {
    return swapRedBlue(image.pixel(x, y));
  }
  const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
  return swapRedBlue(line[x]);
}

QImage asRgb32(const QImage& image) {
  return image.format() == QImage::Format_RGB32 ? image
                                                : image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

ImageCanvas::ImageCanvas(QImage& image) : image_(image) {
  if (!image_.isNull() && image_.format() != QImage::Format_RGB32) {
    image_.convertTo(QImage::Format_RGB32);
  }
}

int ImageCanvas::width() const { return image_.width(); }

int ImageCanvas::height() const { return image_.height(); }

ColourValue ImageCanvas::pixel(int x, int y) const { return readPixel(image_, x, y); }

void ImageCanvas::setPixel(int x, int y, ColourValue colour) {
  if (!inside(image_, x, y)) {
    return;
  }
  // The owner may have replaced the image since construction, so the format is checked again
  // before the 32-bit cast.
  if (image_.format() != QImage::Format_RGB32) {
    image_.convertTo(QImage::Format_RGB32);
  }
  auto* line = reinterpret_cast<std::uint32_t*>(image_.scanLine(y));
  // Masking to 24 bits keeps a colour's top byte out, and alpha is forced opaque.
  line[x] = 0xFF000000u | swapRedBlue(colour & 0xFFFFFFu);
}

ConstImageCanvas::ConstImageCanvas(const QImage& image) : image_(asRgb32(image)) {}

int ConstImageCanvas::width() const { return image_.width(); }

int ConstImageCanvas::height() const { return image_.height(); }

ColourValue ConstImageCanvas::pixel(int x, int y) const { return readPixel(image_, x, y); }

void ConstImageCanvas::setPixel(int, int, ColourValue) {}

}  // namespace tftsim
