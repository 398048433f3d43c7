// Packed RGB rows to and from planes, against the definition pixel by pixel: byte 3x + p of row y
// is level (p, x, y). The sizes cover whole tiles of 16, tiles with an edge on either side or
// both, and pictures smaller than a tile; rows with and without padding; and pictures large
// enough that their columns are shared over threads, at several counts.

#include "pictures/packed_rgb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tftsim {
namespace {

struct PackedCase {
  int width;
  int height;
  int padding;  // bytes after each row's pixels
  int threads = 1;
};

constexpr PackedCase kPackedCases[] = {
    {1, 1, 0},
    {7, 3, 0},
    {16, 16, 0},
    {32, 48, 0},
    {17, 33, 0},
    {37, 23, 5},
    {200, 100, 0},
    {200, 100, 13},
    {15, 40, 1},
    {200, 100, 0, 4},
    // Over a quarter of a million pixels: chunks of 64 columns, the last one short, its tiles'
    // edge inside it, and edge rows under every chunk.
    {1001, 301, 7, 2},
    {1001, 301, 0, 5},
    {1024, 272, 0, 8},
    {700, 400, 3, 64},
};

TEST(PackedRgb, RowsAndPlanesHoldTheSameLevelsBothWays) {
  std::mt19937 random(17);
  for (const PackedCase& c : kPackedCases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " + " +
                 std::to_string(c.padding) + " on " + std::to_string(c.threads) + " threads");
    const std::ptrdiff_t rowBytes = 3 * c.width + c.padding;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(rowBytes * c.height));
    for (auto& byte : rows) byte = static_cast<std::uint8_t>(random());

    PicturePlanes planes(PlaneSize{c.width, c.height});
    readPackedRgb(rows.data(), rowBytes, planes, c.threads);
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        for (int p = 0; p < 3; ++p) wrong += planes.at(p, x, y) != rows[y * rowBytes + 3 * x + p];
      }
    }
    EXPECT_EQ(wrong, 0) << "levels read wrongly";

    // Written over other bytes, the rows come back as they were, padding included: the padding
    // is never written, so it keeps the bytes it had.
    for (Level& level : planes.levels()) level = static_cast<Level>(level ^ 0x5A);
    std::vector<std::uint8_t> written = rows;
    writePackedRgb(planes, written.data(), rowBytes, c.threads);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < 3 * c.width; ++x) written[y * rowBytes + x] ^= 0x5A;
    }
    EXPECT_EQ(written, rows);
  }
}

}  // namespace
}  // namespace tftsim
