// Pictures of planes of any size: the fit at the model's size, the planes read from and written to
// images, and the plain BMP of any size, each against values worked out by hand.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/picture_fit.h"
#include "pictures/planes_transfer.h"
#include "pictures/result_file.h"
#include "test_picture.h"

namespace tftsim {
namespace {

struct ModelRegionCase {
  QSize picture;
  QSize model;
  QRect cover;
  QRect contain;
};

TEST(PictureFitAtAModelSize, RegionsFollowTheModelsAspect) {
  const ModelRegionCase cases[] = {
      // 1920 x 1080 to 16:9 is itself; to 4:3 cover keeps 1440 columns from 240, contain 1080 *
      // 640 / 1920 = 360 rows from 60.
      {{1920, 1080}, {1920, 1080}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
      {{1920, 1080}, {640, 480}, {240, 0, 1440, 1080}, {0, 60, 640, 360}},
      // A portrait to a square: cover 300 rows from 100 of 500; contain 300 * 64 / 500 = 38.4.
      {{300, 500}, {64, 64}, {0, 100, 300, 300}, {13, 0, 38, 64}},
      // To one pixel: the middle pixel of the square, and the whole picture shrunk to it.
      {{5, 3}, {1, 1}, {1, 0, 3, 3}, {0, 0, 1, 1}},
      // The window's size is the size by default.
      {{640, 480}, {200, 100}, {0, 80, 640, 320}, {33, 0, 133, 100}},
  };
  for (const ModelRegionCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.picture.width()) + " x " + std::to_string(c.picture.height()) +
                 " to " + std::to_string(c.model.width()) + " x " +
                 std::to_string(c.model.height()));
    EXPECT_EQ(coverRegion(c.picture, c.model), c.cover);
    EXPECT_EQ(containPlace(c.picture, c.model), c.contain);
    EXPECT_EQ(
        fitPicture(QImage(c.picture, QImage::Format_RGB32), PictureFit::Cover, c.model).size(),
        c.model);
  }
}

// An asymmetric picture of 3 x 2: a swapped plane, a flipped row or a lost padding byte shows.
PicturePlanes threeByTwo() {
  PicturePlanes planes(PlaneSize{3, 2});
  for (int p = 0; p < 3; ++p)
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 2; ++y) planes.at(p, x, y) = static_cast<Level>(100 * p + 10 * x + y);
  return planes;
}

TEST(BmpOfAnySize, IsAPlainBmpWithRowsPaddedToFourBytes) {
  const std::vector<std::uint8_t> bytes = buildResultFile(threeByTwo());
  // 54 bytes of header, then two rows of 9 bytes and 3 of padding, bottom row first.
  const std::vector<std::uint8_t> pixels(bytes.begin() + 54, bytes.end());
  const std::vector<std::uint8_t> expected = {
      201, 101, 1, 211, 111, 11, 221, 121, 21, 0, 0, 0,  // row 1: blue, green, red
      200, 100, 0, 210, 110, 10, 220, 120, 20, 0, 0, 0,  // row 0
  };
  EXPECT_EQ(bytes.size(), 78u);
  EXPECT_EQ(pixels, expected);
  auto read32 = [&](std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24;
  };
  EXPECT_EQ(read32(2), 78u);   // the file's size
  EXPECT_EQ(read32(18), 3u);   // width
  EXPECT_EQ(read32(22), 2u);   // height, rows bottom-up
  EXPECT_EQ(read32(34), 24u);  // the pixels' bytes
  // And it reads back as the picture it is.
  const QImage image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
  ASSERT_EQ(image.size(), QSize(3, 2));
  EXPECT_EQ(image.pixel(2, 1), qRgb(21, 121, 221));
}

TEST(BmpOfAnySize, AtTheWindowsSizeIsTheResultFile) {
  const ColourPlanes planes = test::planesWithF();
  const ResultFileBytes fixed = buildResultFile(planes);
  const std::vector<std::uint8_t> any = buildResultFile(PicturePlanes(planes));
  EXPECT_EQ(any, std::vector<std::uint8_t>(fixed.begin(), fixed.end()));
}

TEST(PlanesOfAnySize, ReadTheTopLeftOfAnImageAndWhiteBeyondIt) {
  QImage image(2, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) image.setPixel(x, y, qRgb(10 * x + y, 50 + x, 90 + y));
  PicturePlanes planes(PlaneSize{3, 2});
  readPlanes(image, planes);
  // Column 2 lies beyond the image: 255; rows 0 and 1 of columns 0 and 1 from it.
  const int red[3][2] = {{0, 1}, {10, 11}, {255, 255}};
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 2; ++y) {
      EXPECT_EQ(planes.at(0, x, y), red[x][y]) << x << ", " << y;
      EXPECT_EQ(planes.at(1, x, y), x < 2 ? 50 + x : 255) << x << ", " << y;
      EXPECT_EQ(planes.at(2, x, y), x < 2 ? 90 + y : 255) << x << ", " << y;
    }
  // Back into an image of their size: the same pixels.
  const QImage back = imageOfPlanes(planes);
  ASSERT_EQ(back.size(), QSize(3, 2));
  EXPECT_EQ(back.pixel(1, 1), qRgb(11, 51, 91));
  EXPECT_EQ(back.pixel(2, 0), qRgb(255, 255, 255));
}

// Bands of rows: a picture taller than one band reads and writes every row.
TEST(PlanesOfAnySize, TallPicturesGoThroughEveryRow) {
  QImage image(3, 150, QImage::Format_RGB32);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 3; ++x) image.setPixel(x, y, qRgb(y, x, (x + y) % 256));
  PicturePlanes planes(PlaneSize{3, 150});
  readPlanes(image, planes);
  EXPECT_EQ(imageOfPlanes(planes), image);
  const std::vector<std::uint8_t> bmp = buildResultFile(planes);
  EXPECT_EQ(QImage::fromData(bmp.data(), static_cast<int>(bmp.size()))
                .convertToFormat(QImage::Format_RGB32),
            image);
}

// A large picture's columns shared over threads: every pixel read and written as on one thread,
// the image smaller than the planes on both sides, so that white is filled beyond it in the
// chunks of columns that reach past it and in those that do not.
TEST(PlanesOfAnySize, LargePicturesGiveTheSamePixelsOnEveryThreadCount) {
  QImage image(1001, 290, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgb((x * 7 + y) % 256, (x + 3 * y) % 256, (x ^ y) % 256));
  for (const int threads : {2, 5, 64}) {
    SCOPED_TRACE(threads);
    PicturePlanes planes(PlaneSize{1030, 301});
    readPlanes(image, planes, threads);
    int wrong = 0;
    for (int x = 0; x < planes.width(); ++x)
      for (int y = 0; y < planes.height(); ++y) {
        const bool inside = x < image.width() && y < image.height();
        const QRgb pixel = inside ? image.pixel(x, y) : qRgb(255, 255, 255);
        wrong += planes.at(0, x, y) != qRed(pixel) || planes.at(1, x, y) != qGreen(pixel) ||
                 planes.at(2, x, y) != qBlue(pixel);
      }
    EXPECT_EQ(wrong, 0);
    PicturePlanes inside(PlaneSize{image.width(), image.height()});
    readPlanes(image, inside, threads);
    EXPECT_EQ(imageOfPlanes(inside, threads), image);
  }
}

}  // namespace
}  // namespace tftsim
