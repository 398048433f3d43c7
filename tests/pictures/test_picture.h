#pragma once

// Small pictures for the tests: an "F" in two colours, so that a flipped row, a mirrored column
// or swapped red and blue shows, and a hand-made BMP encoder for the variants a user's tools write.

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "core/colour_planes.h"
#include "pictures/colour_value.h"

namespace tftsim::test {

struct TestPicture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row after row, top row first

  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

/// Full levels only (0 and 255), so that every bit depth, 16 bits included, holds them exactly.
inline constexpr Rgb kInk{255, 255, 0};
inline constexpr Rgb kPaper{0, 0, 255};

/// A 13 x 9 "F": odd width, so that rows of 1, 4, 8 and 24 bits need padding.
TestPicture smallF();

/// The planes as a 200 x 100 picture.
TestPicture pictureOfPlanes(const ColourPlanes& planes);

/// 200 x 100 planes with a large "F" in two colours that differ in every plane.
ColourPlanes planesWithF();

/// The pixels of a decoded image, read through the colour values.
TestPicture pictureOf(const QImage& image);

/// An RGB32 image of the picture.
QImage imageOf(const TestPicture& picture);

struct BmpVariant {
  std::string name;
  std::uint32_t infoSize;     // 12, 16, 40, 52, 56, 64, 108 or 124
  int bitsPerPixel;           // 1, 4, 8, 16, 24 or 32
  std::uint32_t compression;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
  bool topDown = false;
};

/// The picture as a BMP file of the variant.
QByteArray encodeBmp(const TestPicture& picture, const BmpVariant& variant);

void put16(QByteArray& data, int offset, std::uint16_t value);
std::uint32_t read32(const QByteArray& data, int offset);
void put32(QByteArray& data, int offset, std::uint32_t value);

}  // namespace tftsim::test
