/*
 * Tests encodePng in its Default and Fast modes, plus the row-by-row FastPngOfRows and the planes
 * encoder encodePngFast. Generated pictures cover many QImage formats, odd widths, translucency,
 * 16-bit channels and data large enough for several chunks. Each is decoded with Qt's reader and
 * compared pixel by pixel. The fast output is then walked chunk by chunk with a literal CRC-32,
 * and its metadata must survive a round trip. The fast encodings from planes, from threads and
 * from rows told in steps must match the single-threaded image encoding byte for byte. Default
 * mode must equal Qt's own PNG writer.
 */
#include "pictures/png_encoding.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QRgba64>
#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "core/error.h"
#include "core/picture_planes.h"
#include "pictures/planes_transfer.h"

namespace tftsim {
namespace {

// A named picture factory, so parameterised tests get a readable name and a fresh image each time.
struct Picture {
  std::string name;
  std::function<QImage()> make;
};

// Two colours in an asymmetric "F", so that swapped channels, a flipped row or a shifted column
// show; the width is odd.
QImage letter(QImage::Format format) {
  // Drawn in ARGB32 and then converted, so every format gets the same pixels apart from what the
  // format itself loses.
  QImage image(7, 5, QImage::Format_ARGB32);
  image.fill(qRgb(250, 240, 10));
  // The F's stem is column 1, its top bar row 0 from columns 1 to 5, and its middle bar row 2 from
  // columns 1 to 3.
  for (int y = 0; y < 5; ++y) image.setPixel(1, y, qRgb(20, 90, 200));
  for (int x = 1; x < 6; ++x) image.setPixel(x, 0, qRgb(20, 90, 200));
  for (int x = 1; x < 4; ++x) image.setPixel(x, 2, qRgb(20, 90, 200));
  return image.convertToFormat(format);
}

// Every pixel different from its left neighbour by a different amount in each channel, so that a
// filter taking the wrong neighbour or channel shows.
QImage ramps(int width, int height, QImage::Format format) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // qRgba keeps only the low byte of each argument, so channels wrap rather than clamp; at x =
      // 200 red is (600 + y) & 0xFF, and blue wraps below zero.
      image.setPixel(x, y, qRgba(x * 3 + y, x * 7 + 2 * y, 255 - x * 5, 255 - (x * 11 + y) % 256));
    }
  }
  return image.convertToFormat(format);
}

QImage noise(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  // The fixed seed makes the noise, and so the encoded size, the same on every run.
  std::mt19937 random(7);
  for (int y = 0; y < height; ++y) {
    // Alpha is forced opaque and the other 24 bits are random, which leaves the deflate stream
    // little to compress.
    for (int x = 0; x < width; ++x) image.setPixel(x, y, 0xff000000u | (random() & 0xffffffu));
  }
  return image;
}

QImage indexed() {
  QImage image(9, 4, QImage::Format_Indexed8);
  // The third entry is half-transparent green, so the palette's alpha must survive encoding too.
  image.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0), qRgba(0, 255, 0, 128), qRgb(10, 20, 30)});
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 9; ++x) image.setPixel(x, y, static_cast<uint>((x + 2 * y) % 4));
  }
  return image;
}

// Sixteen bits a channel that eight would round.
QImage deep() {
  // Values such as 1001 * x + y are not multiples of 257, so narrowing to 8 bits would change them
  // and the comparison would fail.
  QImage image(5, 3, QImage::Format_RGBA64);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      image.setPixelColor(x, y,
                          QColor::fromRgba64(QRgba64::fromRgba64(
                              static_cast<quint16>(1001 * x + y), 40000, 65535 - 333 * x,
                              static_cast<quint16>(65535 - 7 * y))));
    }
  }
  return image;
}

// The instantiations below pick entries 0, 3, 5 and 9 by index, so reordering this list changes
// which pictures those tests cover.
const Picture kPictures[] = {
    {"RgbLetter", [] { return letter(QImage::Format_RGB32); }},
    {"OnePixel", [] { return ramps(1, 1, QImage::Format_RGB32); }},
    {"PackedRgbOfOddWidth", [] { return ramps(201, 3, QImage::Format_RGB888); }},
    {"Translucent", [] { return ramps(13, 4, QImage::Format_ARGB32); }},
    {"Premultiplied", [] { return ramps(13, 4, QImage::Format_ARGB32_Premultiplied); }},
    {"Gray", [] { return ramps(13, 4, QImage::Format_Grayscale8); }},
    {"Indexed", indexed},
    {"Monochrome", [] { return letter(QImage::Format_Mono); }},
    {"SixteenBitsAChannel", deep},
    // More than one data chunk's mebibyte even compressed.
    {"NoiseOfSeveralChunks", [] { return noise(700, 600); }},
};

bool deepFormat(const QImage& image) { return image.format() == QImage::Format_RGBA64; }

// A pixel as the reader gives it, compared at the picture's own depth.
QRgba64 pixelAt(const QImage& image, int x, int y, bool deep) {
  // Deep pictures are compared at 16 bits a channel; all others are compared at 8 bits, widened to
  // QRgba64 only so that both cases share one type.
  if (deep) return image.pixelColor(x, y).rgba64();
  return QRgba64::fromArgb32(image.pixel(x, y));
}

class PngRoundTrip : public testing::TestWithParam<std::tuple<Picture, PngCompression>> {};

TEST_P(PngRoundTrip, ReaderGivesBackEveryPixel) {
  const auto& [picture, compression] = GetParam();
  const QImage image = picture.make();
  const std::vector<std::uint8_t> bytes = encodePng(image, compression);
  const QImage decoded = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "png");
  ASSERT_FALSE(decoded.isNull());
  ASSERT_EQ(decoded.size(), image.size());
  const bool deep = deepFormat(image);
  // Both images are converted to one common format, because the reader may return a different
  // format than the encoder was given, for example RGB for an indexed source.
  const QImage expected =
      image.convertToFormat(deep ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
  const QImage actual =
      decoded.convertToFormat(deep ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgba64 want = pixelAt(expected, x, y, deep);
      const QRgba64 got = pixelAt(actual, x, y, deep);
      ASSERT_EQ(got, want) << "at (" << x << ", " << y << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, PngRoundTrip,
                         testing::Combine(testing::ValuesIn(kPictures),
                                          testing::Values(PngCompression::Default,
                                                          PngCompression::Fast)),
                         [](const auto& info) {
                           // Names combine the picture with the compression, such as "GrayFast".
                           return std::get<0>(info.param).name +
                                  (std::get<1>(info.param) == PngCompression::Fast ? "Fast"
                                                                                   : "Default");
                         });

// CRC-32 of PNG chunks, bit by bit as the standard's polynomial defines it.
std::uint32_t literalCrc32(const std::uint8_t* data, std::size_t length) {
  // The register starts at all ones and is complemented at the end. Each byte is shifted out one
  // bit at a time with the reflected polynomial 0xedb88320, with no table.
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? 0xedb88320u : 0);
  }
  return ~crc;
}

std::uint32_t bigEndianAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  // Reads a 4-byte big-endian value, the byte order PNG uses for chunk lengths, CRCs and the
  // header's sizes.
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

class FastPngChunks : public testing::TestWithParam<Picture> {};

TEST_P(FastPngChunks, HeaderFirstEndLastEveryChecksumRight) {
  const QImage image = GetParam().make();
  const std::vector<std::uint8_t> bytes = encodePng(image, PngCompression::Fast);
  const std::vector<std::uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  ASSERT_GE(bytes.size(), 8u);
  ASSERT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8), signature);
  std::vector<std::string> types;
  // Each chunk is a 4-byte length, a 4-byte type, `length` bytes of content and a 4-byte CRC,
  // which is why the walk advances by 12 + length.
  for (std::size_t at = 8; at < bytes.size();) {
    ASSERT_LE(at + 12, bytes.size());
    const std::uint32_t length = bigEndianAt(bytes, at);
    ASSERT_LE(at + 12 + length, bytes.size());
    types.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
    // The CRC covers the type and the content, length + 4 bytes starting after the length field.
    EXPECT_EQ(bigEndianAt(bytes, at + 8 + length), literalCrc32(&bytes[at + 4], length + 4))
        << "chunk " << types.size() << ", " << types.back();
    if (types.size() == 1) {
      // The first chunk must be a 13-byte header whose first two fields are the width and the
      // height.
      ASSERT_EQ(length, 13u);
      EXPECT_EQ(bigEndianAt(bytes, at + 8), static_cast<std::uint32_t>(image.width()));
      EXPECT_EQ(bigEndianAt(bytes, at + 12), static_cast<std::uint32_t>(image.height()));
    }
    if (types.back() == "IEND") {
      EXPECT_EQ(length, 0u);
    }
    at += 12 + length;
  }
  ASSERT_GE(types.size(), 3u);
  EXPECT_EQ(types.front(), "IHDR");
  EXPECT_EQ(types.back(), "IEND");
  // Exactly one IEND, and it comes last, so nothing may follow the end chunk.
  EXPECT_EQ(std::count(types.begin(), types.end(), "IEND"), 1);
}

INSTANTIATE_TEST_SUITE_P(Pictures, FastPngChunks,
                         testing::Values(kPictures[0], kPictures[3], kPictures[5], kPictures[9]),
                         [](const auto& info) { return info.param.name; });

TEST(FastPng, CompressesAFlatPictureToAFractionOfItsPixels) {
  QImage flat(1000, 1000, QImage::Format_RGB32);
  flat.fill(qRgb(30, 60, 90));
  // A 1000 by 1000 picture holds 3,000,000 bytes at 3 bytes a pixel, so the file must be under
  // 30,000 bytes, less than 1%.
  EXPECT_LT(encodePng(flat, PngCompression::Fast).size(), 3'000'000u / 100);
}

// The small pictures the programs have always written keep their bytes: Qt's writer, its level.
TEST(DefaultPng, IsQtsWriterAtItsDefaultLevel) {
  const QImage image = ramps(200, 100, QImage::Format_RGB32);
  QByteArray qt;
  QBuffer buffer(&qt);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(QImageWriter(&buffer, "png").write(image));
  // encodePng called without a compression argument must give exactly the bytes QImageWriter
  // writes to a buffer.
  EXPECT_EQ(encodePng(image), std::vector<std::uint8_t>(qt.begin(), qt.end()));
}

struct Carried {
  std::string name;
  // `give` sets one kind of metadata on the picture and `kept` checks that the decoded file still
  // carries it.
  std::function<void(QImage&)> give;
  std::function<bool(const QImage&)> kept;
};

class FastPngKeeps : public testing::TestWithParam<Carried> {};

TEST_P(FastPngKeeps, WhatThePictureCarriesBesidePixels) {
  QImage image = letter(QImage::Format_RGB32);
  GetParam().give(image);
  const std::vector<std::uint8_t> bytes = encodePng(image, PngCompression::Fast);
  const QImage decoded = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "png");
  ASSERT_FALSE(decoded.isNull());
  EXPECT_TRUE(GetParam().kept(decoded));
  // Metadata must not change the pixels; the comparison is made in the source's own RGB32 format.
  EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), image);
}

INSTANTIATE_TEST_SUITE_P(
    Metadata, FastPngKeeps,
    testing::Values(
        Carried{"PixelDensity",
                [](QImage& image) { image.setDotsPerMeterX(5000), image.setDotsPerMeterY(2000); },
                [](const QImage& image) {
                  return image.dotsPerMeterX() == 5000 && image.dotsPerMeterY() == 2000;
                }},
        Carried{"ColourSpace", [](QImage& image) { image.setColorSpace(QColorSpace::DisplayP3); },
                [](const QImage& image) { return image.colorSpace() == QColorSpace::DisplayP3; }},
        Carried{"Text", [](QImage& image) { image.setText("Title", "sheet"); },
                [](const QImage& image) { return image.text("Title") == "sheet"; }}),
    [](const auto& info) { return info.param.name; });

// The planes' own fast encoding against the encoding of their image on one thread, byte for byte,
// and the image's on several: one strip and many, strips whose rows the threads' chunks of columns
// or of rows cut unevenly, smooth and random levels.
TEST(FastPng, OfPlanesIsTheEncodingOfTheirImage) {
  struct Size {
    int width, height;
  };
  std::mt19937 random(31);
  // The sizes include 1 by 1 and widths and heights that 3 and 8 threads do not divide evenly, a
  // very wide short picture and a tall narrow one.
  for (const Size size :
       {Size{1, 1}, Size{7, 3}, Size{201, 100}, Size{1000, 700}, Size{4001, 90}, Size{300, 1000}}) {
    PicturePlanes planes(PlaneSize{size.width, size.height});
    for (int p = 0; p < 3; ++p) {
      for (int x = 0; x < size.width; ++x) {
        for (int y = 0; y < size.height; ++y) {
          // The left half is a smooth ramp and the right half random, so both compressible and
          // incompressible rows occur; the casts keep the low byte.
          planes.column(p, x)[y] = static_cast<Level>(
              x < size.width / 2 ? (x * (p + 1) + y) / 7 : static_cast<int>(random()));
        }
      }
    }
    // The reference is a single-threaded encoding of the planes' image; every other path must
    // match it exactly.
    const std::vector<std::uint8_t> expected =
        encodePng(imageOfPlanes(planes), PngCompression::Fast);
    for (const int threads : {1, 3, 8}) {
      SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + " on " +
                   std::to_string(threads));
      // The thread counts 1, 3 and 8 cover no split, an uneven split and more threads than some
      // small pictures have rows.
      EXPECT_TRUE(encodePngFast(planes, threads) == expected);
      EXPECT_TRUE(encodePng(imageOfPlanes(planes), PngCompression::Fast, threads) == expected);
    }
  }
}

// Rows told final in uneven steps, one row, none, several strips at once, make the bytes of the
// whole image's encoding; what the fast encoding does not take whole is encoded as encodePng
// encodes it.
TEST(FastPng, RowsToldAsTheyComeMakeTheImagesFile) {
  std::mt19937 random(5);
  QImage image(700, 600, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // The left half is smooth and the right half random, as in the planes test, so the stream
      // mixes long matches with literals.
      image.setPixel(x, y, x < 350 ? qRgb(x / 3, y / 3, (x + y) / 5) : static_cast<QRgb>(random()));
    }
  }
  QImage alpha = image.convertToFormat(QImage::Format_ARGB32);
  // A single translucent pixel keeps the ARGB32 picture from being treated as opaque.
  alpha.setPixel(3, 4, qRgba(10, 20, 30, 40));
  QImage described = image.copy();
  described.setColorSpace(QColorSpace::DisplayP3);
  for (const QImage& picture : {image, alpha, described}) {
    const std::vector<std::uint8_t> whole = encodePng(picture, PngCompression::Fast);
    for (const std::vector<int>& steps :
         {std::vector<int>{}, {0, 1, 1, 2, 123, 124, 125, 400, 599}, {250, 600}}) {
      SCOPED_TRACE(std::to_string(picture.format()) + ", " + std::to_string(steps.size()) +
                   " steps");
      // Wraps the picture's bytes without copying them; such a view carries no colour space.
      const QImage view(picture.constBits(), picture.width(), picture.height(),
                        picture.bytesPerLine(), picture.format());
      // Only the picture with a valid colour space is passed itself, because the view would drop
      // that metadata and the bytes would no longer match `whole`.
      FastPngOfRows png(picture.colorSpace().isValid() ? picture : view);
      for (const int rows : steps) png.rowsFinal(rows);
      EXPECT_TRUE(png.finish(3) == whole);
    }
  }
}

TEST(PngEncoding, RefusesAnEmptyPictureInOneLine) {
  for (PngCompression compression : {PngCompression::Default, PngCompression::Fast}) {
    try {
      encodePng(QImage(), compression);
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      // Both modes must throw Error with exactly this message, a single line naming the cause.
      EXPECT_STREQ(error.what(), "the picture cannot be encoded as PNG: Image is empty");
    }
  }
}

}  // namespace
}  // namespace tftsim
