#include "result_file.h"

#include "atomic_write.h"

namespace tftsim {
namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 100;
constexpr std::size_t kHeaderSize = 54;
constexpr std::size_t kRowSize = 3 * kWidth;  // 600, a multiple of 4: no padding at row ends

void put16(ResultFileBytes& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(ResultFileBytes& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// Every pixel byte is written afterwards, so only the header needs filling.
ResultFileBytes withHeader() {
  ResultFileBytes bytes;
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(bytes, 2, kResultFileSize);
  put16(bytes, 6, 0);
  put16(bytes, 8, 0);
  put32(bytes, 10, kHeaderSize);
  put32(bytes, 14, 40);
  put32(bytes, 18, kWidth);
  put32(bytes, 22, kHeight);
  put16(bytes, 26, 1);
  put16(bytes, 28, 24);
  put32(bytes, 30, 0);
  put32(bytes, 34, kRowSize * kHeight);
  put32(bytes, 38, 1280);
  put32(bytes, 42, 1024);
  put32(bytes, 46, 0);
  put32(bytes, 50, 0);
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

void writeResultFile(const ResultFileBytes& bytes, const std::string& fileName) {
  writeFileAtomically(bytes, fileName);
}

}  // namespace tftsim
