/*
 * Checks sourceAlignedDifference against a pixel-by-pixel reference sum, through both the planar
 * overload and the packed-row overload fed the same random levels. Parameterized cases cover odd
 * and even speeds, a single column and window-sized planes; one test shows a purely shifted
 * picture scores zero, another that mismatched sizes and speed 0 are refused.
 */
#include "analysis/aligned_difference.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/picture_planes.h"

namespace tftsim {
namespace {

// Totals matched one for one against PictureDifference's absoluteSum, squareSum and count.
struct Sums {
  std::uint64_t absolute = 0;
  std::uint64_t squares = 0;
  std::uint64_t count = 0;
};

// The definition, pixel by pixel: perceived column x against source column (x + speed / 2) mod W.
Sums literalSums(const PicturePlanes& source, const PicturePlanes& perceived, int speed) {
  Sums sums;
  const int width = source.width();
  for (int plane = 0; plane < PicturePlanes::kPlanes; ++plane) {
    for (int x = 0; x < width; ++x) {
      for (int y = 0; y < source.height(); ++y) {
        // Example: width 13, speed 5 gives speed / 2 = 2, so perceived column 12 is compared with
        // source column (12 + 2) % 13 = 1. The step lies in -255..255, so its square fits an int.
        const int step =
            int{perceived.at(plane, x, y)} - int{source.at(plane, (x + speed / 2) % width, y)};
        sums.absolute += static_cast<std::uint64_t>(std::abs(step));
        sums.squares += static_cast<std::uint64_t>(step * step);
        ++sums.count;
      }
    }
  }
  return sums;
}

// A fixed seed gives the same planes on every run; the two test pictures use seeds 3 and 4 so they
// differ.
PicturePlanes randomPlanes(PlaneSize size, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> level(0, 255);
  PicturePlanes planes(size);
  for (Level& l : planes.levels()) {
    l = static_cast<Level>(level(random));
  }
  return planes;
}

// The planes' levels as rows of packed pixels, (height, width, 3) in C order.
std::vector<Level> packedRows(const PicturePlanes& planes) {
  // Plane is the innermost loop, so level (plane, x, y) lands at index (y * width + x) * 3 +
  // plane.
  std::vector<Level> rows;
  for (int y = 0; y < planes.height(); ++y) {
    for (int x = 0; x < planes.width(); ++x) {
      for (int plane = 0; plane < PicturePlanes::kPlanes; ++plane) {
        rows.push_back(planes.at(plane, x, y));
      }
    }
  }
  return rows;
}

struct AlignedCase {
  const char* name;
  PlaneSize size;
  int speed;
  // Makes gtest print a failing case by its name instead of its bytes.
  friend void PrintTo(const AlignedCase& c, std::ostream* out) { *out << c.name; }
};

class SourceAlignedDifference : public testing::TestWithParam<AlignedCase> {};

TEST_P(SourceAlignedDifference, IsTheLiteralSumOverTheShiftedWrappedColumns) {
  const AlignedCase& c = GetParam();
  const PicturePlanes source = randomPlanes(c.size, 3);
  const PicturePlanes perceived = randomPlanes(c.size, 4);
  const Sums expected = literalSums(source, perceived, c.speed);
  const PictureDifference planar = sourceAlignedDifference(source, perceived, c.speed);
  const std::vector<Level> sourceRows = packedRows(source);
  const std::vector<Level> perceivedRows = packedRows(perceived);
  const PictureDifference packed =
      sourceAlignedDifference(sourceRows, perceivedRows, c.size.width, 3, c.speed);
  for (const PictureDifference& d : {planar, packed}) {
    EXPECT_EQ(d.absoluteSum, expected.absolute);
    EXPECT_EQ(d.squareSum, expected.squares);
    EXPECT_EQ(d.count, expected.count);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SourceAlignedDifference,
                         testing::Values(AlignedCase{"speed 1 moves nothing", {7, 5}, 1},
                                         AlignedCase{"odd size, odd speed", {13, 7}, 5},
                                         AlignedCase{"even speed", {13, 7}, 8},
                                         AlignedCase{"speed of the width wraps", {9, 4}, 9},
                                         AlignedCase{"one column", {1, 6}, 1},
                                         AlignedCase{"the window's planes", {200, 100}, 16}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so "odd
                           // size, odd speed" becomes "odd_size__odd_speed".
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(SourceAlignedDifferenceOfAShiftedPicture, IsZeroWhereThePlainOneIsNot) {
  // A perceived picture that is the source moved left by speed / 2, wrapped: all shift, no blur.
  const PicturePlanes source = randomPlanes({11, 3}, 9);
  PicturePlanes moved(source.size());
  for (int plane = 0; plane < 3; ++plane) {
    for (int x = 0; x < 11; ++x) {
      // A shift of 3 is both 7 / 2 and 6 / 2, so speeds 7 and 6 align these planes exactly.
      for (int y = 0; y < 3; ++y) moved.at(plane, x, y) = source.at(plane, (x + 3) % 11, y);
    }
  }
  EXPECT_EQ(sourceAlignedDifference(source, moved, 7).absoluteSum, 0u);
  // Once aligned, the difference matches that of a picture against itself.
  EXPECT_EQ(sourceAlignedDifference(source, moved, 6).psnr(),
            pictureDifference(moved, moved).psnr());
  EXPECT_GT(pictureDifference(source, moved).absoluteSum, 0u);
}

TEST(SourceAlignedDifferenceRefuses, OtherSizesAndSpeeds) {
  const PicturePlanes a = randomPlanes({4, 3}, 1);
  const PicturePlanes b = randomPlanes({3, 4}, 1);
  // The 4 x 3 and 3 x 4 planes hold the same number of levels but differ in size.
  EXPECT_THROW(sourceAlignedDifference(a, b, 1), std::invalid_argument);
  EXPECT_THROW(sourceAlignedDifference(a, a, 0), std::invalid_argument);
  const std::vector<Level> levels(12, 0);
  const std::vector<Level> fewer(9, 0);
  // Twelve levels against nine: the packed inputs differ in length.
  EXPECT_THROW(sourceAlignedDifference(levels, fewer, 1, 3, 1), std::invalid_argument);
  // Twelve levels cannot form whole rows of 5 pixels of 3 levels each (15 per row).
  EXPECT_THROW(sourceAlignedDifference(levels, levels, 5, 3, 1), std::invalid_argument);
}

}  // namespace
}  // namespace tftsim
