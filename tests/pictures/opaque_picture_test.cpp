/*
 * Checks opaquePicture, which turns a picture of any source format into an RGB32 picture of the
 * same size. It lays transparent pixels over white, scales 16-bit levels to 8 bits with rounding,
 * and drops any colour space without applying it. Each parameterised case builds a one-pixel image
 * and compares its red, green and blue with levels worked out by hand. Further tests cover colour
 * spaces, a tall picture and a null one.
 */
#include "pictures/opaque_picture.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <functional>
#include <ostream>
#include <vector>

namespace tftsim {
namespace {

// One pixel of a source format and the levels the model must take from it, worked out by hand
// from the formulas in the header.
struct LevelCase {
  const char* name;
  // Builds the source image afresh on each call, so no case shares pixel data with another.
  std::function<QImage()> make;
  QRgb expected;
  // Lets gtest print a case by its name rather than its bytes.
  friend void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }
};

QImage onePixel(QImage::Format format, QRgb argb) {
  QImage image(1, 1, format);
  image.setPixel(0, 0, argb);
  return image;
}

QImage onePixel64(QImage::Format format, QRgba64 pixel) {
  QImage image(1, 1, format);
  *reinterpret_cast<QRgba64*>(image.scanLine(0)) = pixel;
  return image;
}

QImage gray16(quint16 level) {
  QImage image(1, 1, QImage::Format_Grayscale16);
  *reinterpret_cast<quint16*>(image.scanLine(0)) = level;
  return image;
}

QImage indexed(QRgb entry) {
  QImage image(1, 1, QImage::Format_Indexed8);
  // Index 0 holds another colour, so a reader that ignored the index byte would show it.
  image.setColorTable({qRgb(1, 2, 3), entry});
  image.setPixel(0, 0, 1);
  return image;
}

const LevelCase kLevelCases[] = {
    {"Rgb32", [] { return onePixel(QImage::Format_RGB32, qRgb(12, 34, 56)); }, qRgb(12, 34, 56)},
    {"Rgb888", [] { return onePixel(QImage::Format_RGB888, qRgb(12, 34, 56)); }, qRgb(12, 34, 56)},
    {"Gray8",
     [] {
       QImage image(1, 1, QImage::Format_Grayscale8);
       // Grayscale8 stores one byte per pixel, so the level is written directly.
       image.scanLine(0)[0] = 77;
       return image;
     },
     qRgb(77, 77, 77)},
    {"IndexedOpaque", [] { return indexed(qRgb(200, 100, 50)); }, qRgb(200, 100, 50)},
    // (c * a + 255 * (255 - a)) / 255: (100 * 128 + 32385) / 255 = 177.2, 32385 / 255 = 127.0,
    // (255 * 128 + 32385) / 255 = 255.
    {"HalfTransparent", [] { return onePixel(QImage::Format_ARGB32, qRgba(100, 0, 255, 128)); },
     qRgb(177, 127, 255)},
    {"FullyTransparentIsWhite",
     [] { return onePixel(QImage::Format_ARGB32, qRgba(10, 20, 30, 0)); }, qRgb(255, 255, 255)},
    {"OpaqueWithAlphaChannel",
     [] { return onePixel(QImage::Format_ARGB32, qRgba(10, 20, 30, 255)); }, qRgb(10, 20, 30)},
    // 255 * (255 - 60) = 49725: (3 * 60 + 49725) / 255 = 195.7, (200 * 60 + 49725) / 255 =
    // 242.06, (255 * 60 + 49725) / 255 = 255.
    {"IndexedTransparent", [] { return indexed(qRgba(3, 200, 255, 60)); }, qRgb(196, 242, 255)},
    // Premultiplied: c + 255 - a, with a = 128: 50 + 127, 0 + 127, 128 + 127.
    {"Premultiplied",
     [] { return onePixel(QImage::Format_ARGB32_Premultiplied, qRgba(50, 0, 128, 128)); },
     qRgb(177, 127, 255)},
    // 16 to 8 bits: v / 257, rounded. 32767 / 257 = 127.498, 32768 / 257 = 127.502,
    // 0x8080 = 128 * 257.
    {"SixteenBitsRoundDown",
     [] { return onePixel64(QImage::Format_RGBX64, QRgba64::fromRgba64(32767, 0, 65535, 65535)); },
     qRgb(127, 0, 255)},
    {"SixteenBitsRoundUp",
     [] {
       return onePixel64(QImage::Format_RGBX64, QRgba64::fromRgba64(32768, 0x8080, 128, 65535));
     },
     qRgb(128, 128, 0)},
    // 19917 / 257 = 77.498, 19918 / 257 = 77.502.
    {"Gray16RoundsDown", [] { return gray16(19917); }, qRgb(77, 77, 77)},
    {"Gray16RoundsUp", [] { return gray16(19918); }, qRgb(78, 78, 78)},
    // Composed at 16 bits, rounded once: (65535 * 32768 + 65535 * 32767) / (65535 * 257) = 255;
    // 65535 * 32767 / (65535 * 257) = 127.498; (1000 * 32768 + 65535 * 32767) / 16842495
    // = 129.44.
    {"SixteenBitsOverWhite",
     [] { return onePixel64(QImage::Format_RGBA64, QRgba64::fromRgba64(65535, 0, 1000, 32768)); },
     qRgb(255, 127, 129)},
};

class OpaquePictureTest : public testing::TestWithParam<LevelCase> {};

TEST_P(OpaquePictureTest, TakesTheLevelsAsWorkedOutByHand) {
  const QImage result = opaquePicture(GetParam().make());
  // ASSERT rather than EXPECT, since reading pixel (0, 0) of a picture of another size or format
  // would not test the case.
  ASSERT_EQ(result.format(), QImage::Format_RGB32);
  ASSERT_EQ(result.size(), QSize(1, 1));
  const QRgb got = result.pixel(0, 0);
  const QRgb want = GetParam().expected;
  // Only the three channels are compared; the alpha byte of the result is left unchecked.
  EXPECT_EQ(qRed(got), qRed(want));
  EXPECT_EQ(qGreen(got), qGreen(want));
  EXPECT_EQ(qBlue(got), qBlue(want));
}

INSTANTIATE_TEST_SUITE_P(Formats, OpaquePictureTest, testing::ValuesIn(kLevelCases),
                         [](const testing::TestParamInfo<LevelCase>& info) {
                           return std::string(info.param.name);
                         });

// The colour space a file names is dropped, and never applied: a level stays the stored level.
TEST(OpaquePicture, KeepsTheStoredLevelsWhateverTheColourSpace) {
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
    SCOPED_TRACE(format);
    QImage image = onePixel(format, qRgba(10, 128, 250, 255));
    // Tags the pixel as linear; if the tag were applied, the levels 10, 128 and 250 would change.
    image.setColorSpace(QColorSpace(QColorSpace::SRgbLinear));
    const QImage result = opaquePicture(image);
    // The result carries no colour space at all.
    EXPECT_FALSE(result.colorSpace().isValid());
    EXPECT_EQ(result.pixel(0, 0), qRgb(10, 128, 250));
  }
}

// Large pictures go in bands of rows; every row must land in its place.
TEST(OpaquePicture, EveryRowOfATallPictureKeepsItsPlace) {
  QImage image(3, 200, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Red is the row and blue its mirror, so a row landing in the wrong place changes both;
      // green is the column.
      image.setPixel(x, y, qRgba(y, x, 255 - y, 255));
    }
  }
  const QImage result = opaquePicture(image);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // ASSERT stops at the first wrong pixel rather than reporting up to 600 of them.
      ASSERT_EQ(result.pixel(x, y), qRgb(y, x, 255 - y)) << x << ", " << y;
    }
  }
}

TEST(OpaquePicture, ANullPictureStaysNull) { EXPECT_TRUE(opaquePicture(QImage()).isNull()); }

}  // namespace
}  // namespace tftsim
