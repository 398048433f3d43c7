#include "result_file.h"

#include <algorithm>

#include "atomic_write.h"

namespace tftsim {
namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 100;
constexpr std::size_t kHeaderSize = 54;
constexpr std::size_t kRowSize = 3 * kWidth;  // 600, a multiple of 4: no padding at row ends

template <typename Bytes>
void put16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

template <typename Bytes>
void put32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// The 54 bytes of the header of a picture of width x height whose rows take rowSize bytes.
template <typename Bytes>
void putHeader(Bytes& bytes, std::uint32_t width, std::uint32_t height, std::size_t rowSize) {
  const std::size_t pixelBytes = rowSize * height;
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(bytes, 2, static_cast<std::uint32_t>(kHeaderSize + pixelBytes));
  put16(bytes, 6, 0);
  put16(bytes, 8, 0);
  put32(bytes, 10, kHeaderSize);
  put32(bytes, 14, 40);
  put32(bytes, 18, width);
  put32(bytes, 22, height);
  put16(bytes, 26, 1);
  put16(bytes, 28, 24);
  put32(bytes, 30, 0);
  put32(bytes, 34, static_cast<std::uint32_t>(pixelBytes));
  put32(bytes, 38, 1280);
  put32(bytes, 42, 1024);
  put32(bytes, 46, 0);
  put32(bytes, 50, 0);
}

// Every pixel byte is written afterwards, so only the header needs filling.
ResultFileBytes withHeader() {
  ResultFileBytes bytes;
  putHeader(bytes, kWidth, kHeight, kRowSize);
  return bytes;
}

// The file stores rows bottom-up: its first row is the picture's row 99.
template <typename PixelAt>
ResultFileBytes buildFrom(PixelAt pixelAt) {
  ResultFileBytes bytes = withHeader();
  std::uint8_t* out = bytes.data() + kHeaderSize;
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgb rgb = pixelAt(x, y);
      *out++ = rgb.blue;
      *out++ = rgb.green;
      *out++ = rgb.red;
    }
  }
  return bytes;
}

}  // namespace

ResultFileBytes buildResultFile(const PictureCanvas& canvas) {
  return buildFrom([&canvas](int x, int y) { return splitColourValue(canvas.pixel(x, y)); });
}

ResultFileBytes buildResultFile(const ColourPlanes& planes) {
  return buildFrom([&planes](int x, int y) {
    return Rgb{planes.at(0, x, y), planes.at(1, x, y), planes.at(2, x, y)};
  });
}

std::vector<std::uint8_t> buildResultFile(const PicturePlanes& planes) {
  const int width = planes.width();
  const int height = planes.height();
  const std::size_t rowSize = (3 * static_cast<std::size_t>(width) + 3) / 4 * 4;
  std::vector<std::uint8_t> bytes(kHeaderSize + rowSize * height);  // the padding stays 0
  putHeader(bytes, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), rowSize);
  // Rows bottom-up, a band of them at a time: the band's file rows stay in the cache while each
  // column's levels are read in order.
  constexpr int kBandRows = 64;
  for (int band = 0; band < height; band += kBandRows) {
    const int bandEnd = std::min(band + kBandRows, height);
    for (int x = 0; x < width; ++x) {
      const Level* red = planes.column(0, x);
      const Level* green = planes.column(1, x);
      const Level* blue = planes.column(2, x);
      for (int y = band; y < bandEnd; ++y) {
        std::uint8_t* out =
            bytes.data() + kHeaderSize + rowSize * (height - 1 - y) + 3 * std::size_t(x);
        out[0] = blue[y];
        out[1] = green[y];
        out[2] = red[y];
      }
    }
  }
  return bytes;
}

void writeResultFile(const ResultFileBytes& bytes, const std::string& fileName) {
  writeFileAtomically(bytes, fileName);
}

}  // namespace tftsim
