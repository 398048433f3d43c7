/*
 * Checks ImageCanvas and ConstImageCanvas, which read and write a QImage's pixels as packed colour
 * values with red in the low byte. ImageCanvas converts the image it is given to RGB32;
 * ConstImageCanvas reads any format and ignores writes. Outside coordinates read kInvalidColour
 * and change nothing.
 */
#include "pictures/image_canvas.h"

#include <gtest/gtest.h>

namespace tftsim {
namespace {

TEST(ImageCanvas, ReadsRedIntoTheLowByte) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(qRgb(0, 0, 0));
  image.setPixel(2, 1, qRgb(0x40, 0x80, 0xC0));
  const ImageCanvas canvas(image);
  EXPECT_EQ(canvas.width(), 3);
  EXPECT_EQ(canvas.height(), 2);
  // qRgb puts red in bits 16 to 23, yet the canvas gives 0x40 back in the low byte.
  EXPECT_EQ(canvas.pixel(2, 1), 0xC08040u);
  EXPECT_EQ(canvas.pixel(1, 1), 0u);
}

TEST(ImageCanvas, WritesOpaquePixelsWithRedFromTheLowByte) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(qRgb(0, 0, 0));
  ImageCanvas canvas(image);
  canvas.setPixel(1, 0, 0xAB030201u);  // the top byte is not part of the colour
  // Bytes 0x01, 0x02 and 0x03 land as the red, green and blue of an opaque QRgb.
  EXPECT_EQ(image.pixel(1, 0), 0xFF010203u);
  EXPECT_EQ(canvas.pixel(1, 0), 197121u);
}

TEST(ImageCanvas, OutsideReadsInvalidAndWritesNothing) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(qRgb(9, 9, 9));
  // A deep copy, so that any write through the canvas shows in the comparison at the end.
  const QImage before = image.copy();
  ImageCanvas canvas(image);
  for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {1000, 1000}}) {
    EXPECT_EQ(canvas.pixel(x, y), kInvalidColour) << x << "," << y;
    canvas.setPixel(x, y, 0);
  }
  EXPECT_EQ(image, before);
}

TEST(ImageCanvas, ConvertsAnotherFormatInPlace) {
  QImage image(2, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(1, 2, 3, 255));
  image.setPixel(1, 0, qRgba(4, 5, 6, 255));
  const ImageCanvas canvas(image);
  // Building the canvas changed the caller's image from ARGB32 to RGB32.
  EXPECT_EQ(image.format(), QImage::Format_RGB32);
  EXPECT_EQ(canvas.pixel(1, 0), colourValue(4, 5, 6));
}

TEST(ConstImageCanvas, ReadsAnyFormatAndIgnoresWrites) {
  QImage image(2, 2, QImage::Format_Indexed8);
  image.setColorTable({qRgb(1, 2, 3), qRgb(200, 100, 50)});
  image.fill(0);
  image.setPixel(1, 1, 1);
  ConstImageCanvas canvas(image);
  EXPECT_EQ(canvas.pixel(0, 0), 197121u);
  EXPECT_EQ(canvas.pixel(1, 1), colourValue(200, 100, 50));
  EXPECT_EQ(canvas.pixel(2, 0), kInvalidColour);
  canvas.setPixel(0, 0, 0);
  EXPECT_EQ(canvas.pixel(0, 0), 197121u);
}

TEST(ConstImageCanvas, NullImageHasNoPixels) {
  const ConstImageCanvas canvas{QImage()};
  EXPECT_EQ(canvas.width(), 0);
  EXPECT_EQ(canvas.height(), 0);
  EXPECT_EQ(canvas.pixel(0, 0), kInvalidColour);
}

}  // namespace
}  // namespace tftsim
