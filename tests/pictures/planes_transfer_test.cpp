/*
 * Checks that readPlanes and writePlanes give the same levels whether a canvas is read or written
 * a row at a time (ImageCanvas) or a pixel at a time (ForwardingCanvas wrapping an ImageCanvas).
 * Pixels of the test pictures carry their own coordinates, so a wrong offset shows as a wrong
 * colour. Reading covers parameterised picture sizes, an image whose format its owner changed
 * after the canvas was built, and a null image. Writing is checked against the planes' own
 * picture, against a read back, and at one chosen pixel.
 */
#include "pictures/planes_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pictures/image_canvas.h"
#include "test_picture.h"

namespace tftsim {
namespace {

// A picture whose every pixel tells where it is.
QImage positionPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Each channel keeps only the low byte, so positions wrap past 255. For example pixel (300,
      // 5) gets red 44, green 5 and blue 310 & 0xFF = 54.
      image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x + 2 * y) & 0xFF));
    }
  }
  return image;
}

// Uses the same formula as positionPicture, expressed as plane levels, so expected values need no
// reading of the image.
Rgb positionColour(int x, int y) {
  return {static_cast<Level>(x & 0xFF), static_cast<Level>(y & 0xFF),
          static_cast<Level>((x + 2 * y) & 0xFF)};
}

// Any other canvas goes pixel by pixel; the image canvases go a row at a time. Both must agree.
class ForwardingCanvas final : public PictureCanvas {
 public:
  explicit ForwardingCanvas(PictureCanvas& canvas) : canvas_(canvas) {}
  int width() const override { return canvas_.width(); }
  int height() const override { return canvas_.height(); }
  ColourValue pixel(int x, int y) const override { return canvas_.pixel(x, y); }
  void setPixel(int x, int y, ColourValue colour) override { canvas_.setPixel(x, y, colour); }

 private:
  PictureCanvas& canvas_;
};

struct SizeCase {
  int width;
  int height;
};

// Runs with each SizeCase instantiated below, from one-pixel-wide or one-row pictures up to 400 by
// 200.
class ReadPlanesTest : public testing::TestWithParam<SizeCase> {};

TEST_P(ReadPlanesTest, TakesThePictureWhereItReachesAndWhiteElsewhere) {
  const auto [width, height] = GetParam();
  QImage image = positionPicture(width, height);
  ImageCanvas canvas(image);
  // Wraps the very same canvas, so both readings see identical pixels and differ only in which
  // path readPlanes takes.
  ForwardingCanvas pixelByPixel(canvas);
  ColourPlanes fromImage;
  readPlanes(canvas, fromImage);
  ColourPlanes fromPixels;
  readPlanes(pixelByPixel, fromPixels);
  for (int x = 0; x < ColourPlanes::kColumns; ++x) {
    for (int y = 0; y < ColourPlanes::kRows; ++y) {
      // Plane cells that the picture does not reach must come out white in every channel.
      const Rgb expected = x < width && y < height ? positionColour(x, y) : Rgb{255, 255, 255};
      const Rgb got{fromImage.at(0, x, y), fromImage.at(1, x, y), fromImage.at(2, x, y)};
      ASSERT_EQ(got, expected) << "pixel " << x << "," << y;
    }
  }
  EXPECT_EQ(fromPixels, fromImage);
}

TEST_P(ReadPlanesTest, WritesTheSamePixelsBothWays) {
  const auto [width, height] = GetParam();
  const ColourPlanes planes = test::planesWithF();
  QImage byRows = positionPicture(width, height);
  // copy() gives a separate pixel buffer, so the row-wise and pixel-wise writes each start from
  // the same picture without touching each other.
  QImage byPixels = byRows.copy();
  ImageCanvas rows(byRows);
  ImageCanvas pixels(byPixels);
  ForwardingCanvas pixelByPixel(pixels);
  writePlanes(planes, rows);
  writePlanes(planes, pixelByPixel);
  EXPECT_EQ(byRows, byPixels);
  // Checks the bottom-right pixel inside both the picture and a 200 by 100 region; for 400 by 200
  // that is (199, 99), and for 1 by 100 it is (0, 99).
  EXPECT_EQ(rows.pixel(std::min(width, 200) - 1, std::min(height, 100) - 1),
            colourValue(planes.at(0, std::min(width, 200) - 1, std::min(height, 100) - 1),
                        planes.at(1, std::min(width, 200) - 1, std::min(height, 100) - 1),
                        planes.at(2, std::min(width, 200) - 1, std::min(height, 100) - 1)));
}

TEST(ReadPlanes, ReadsAnImageThatItsOwnerGaveAnotherFormat) {
  QImage image = positionPicture(200, 100);
  ImageCanvas canvas(image);
  ColourPlanes expected;
  readPlanes(canvas, expected);
  // The canvas was built on `image`; assigning it a premultiplied conversion afterwards tests that
  // readPlanes reads whatever format the image holds now.
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  ColourPlanes planes;
  readPlanes(canvas, planes);
  EXPECT_EQ(planes, expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReadPlanesTest,
                         testing::Values(SizeCase{100, 50}, SizeCase{400, 200}, SizeCase{200, 100},
                                         SizeCase{200, 1}, SizeCase{1, 100}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "By" +
                                  std::to_string(info.param.height);
                         });

TEST(ReadPlanes, EmptyPictureGivesWhite) {
  // A default QImage is null, with no pixels, so every level of every plane must stay white.
  const ConstImageCanvas canvas{QImage()};
  ColourPlanes planes;
  readPlanes(canvas, planes);
  for (Level level : planes.levels) {
    ASSERT_EQ(level, 255);
  }
}

TEST(WritePlanes, WritesEveryPixelAndReadsBackTheSame) {
  const ColourPlanes planes = test::planesWithF();
  QImage image(200, 100, QImage::Format_RGB32);
  // Starts from all-zero pixels, so any pixel writePlanes skips would differ from the planes'
  // picture.
  image.fill(0);
  ImageCanvas canvas(image);
  writePlanes(planes, canvas);
  EXPECT_EQ(test::pictureOf(image).pixels, test::pictureOfPlanes(planes).pixels);
  ColourPlanes back;
  readPlanes(canvas, back);
  EXPECT_EQ(back, planes);
}

TEST(WritePlanes, StoresTheColourValueOfRedGreenBlue) {
  ColourPlanes planes;
  // Sets distinct red, green and blue levels at a single cell, so that any reordering of channels
  // changes the stored value.
  planes.at(0, 7, 3) = 1;
  planes.at(1, 7, 3) = 2;
  planes.at(2, 7, 3) = 3;
  QImage image(200, 100, QImage::Format_RGB32);
  ImageCanvas canvas(image);
  writePlanes(planes, canvas);
  EXPECT_EQ(canvas.pixel(7, 3), 197121u);
  // The transposed position (3, 7) must stay zero, which catches x and y swapped during writing.
  EXPECT_EQ(canvas.pixel(3, 7), 0u);
}

}  // namespace
}  // namespace tftsim
