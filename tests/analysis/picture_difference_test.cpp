/*
 * Checks pictureDifference, its mean absolute difference and its PSNR against two sources: figures
 * worked out by hand, and Oracle, which recomputes the same figures in doubles from their
 * definitions. The hand-worked cases run in both argument orders. Random pictures at lengths
 * around the 65,536-level blocks check the integer sums exactly. A black-against-white picture
 * fills every square at 255². The PicturePlanes overloads are checked on copied levels. Pictures
 * of two sizes, or with no levels, must throw std::invalid_argument.
 */
#include "analysis/picture_difference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <random>
#include <stdexcept>
#include <vector>

namespace tftsim {
namespace {

// The figures as their definitions say, level by level in doubles: the sums of whole numbers
// stay exact, so the one rounding is the division's.
struct Oracle {
  // Running sums of |a - b| and (a - b)² over every index, plus the number of levels the means
  // divide by.
  double absoluteSum = 0;
  double squareSum = 0;
  double count = 0;

  // Reads b at every index of a, so b must be at least as long; every caller passes equal lengths.
  Oracle(const std::vector<Level>& a, const std::vector<Level>& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      const double step = static_cast<double>(a[i]) - static_cast<double>(b[i]);
      absoluteSum += std::abs(step);
      squareSum += step * step;
    }
    count = static_cast<double>(a.size());
  }
  // Divides by count with no guard, so it is only asked of non-empty levels; for none it would
  // give 0/0.
  double mad() const { return absoluteSum / count; }
  // A zero square sum means equal pictures and an infinite PSNR. Otherwise the mean square goes
  // into 10·log10(255²/MSE); a mean square of 2 gives about 45.1 dB.
  double psnr() const {
    return squareSum == 0 ? std::numeric_limits<double>::infinity()
                          : 10 * std::log10(255.0 * 255.0 / (squareSum / count));
  }
};

// A fixed seed makes each run draw the same levels, so a failing length can be rerun as it was.
std::vector<Level> randomLevels(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> level(0, 255);
  std::vector<Level> levels(count);
  for (Level& l : levels) {
    l = static_cast<Level>(level(random));
  }
  return levels;
}

struct FigureCase {
  const char* name;
  std::vector<Level> a;
  std::vector<Level> b;
  double mad;
  double psnr;
  // Makes gtest print the case by its name instead of dumping the two level vectors.
  friend void PrintTo(const FigureCase& c, std::ostream* out) { *out << c.name; }
};

// Takes the levels by value and returns them with one index replaced; the index must lie within
// the vector.
std::vector<Level> withOneLevel(std::vector<Level> levels, std::size_t index, Level level) {
  levels[index] = level;
  return levels;
}

class PictureFigures : public testing::TestWithParam<FigureCase> {};

TEST_P(PictureFigures, AreTheMeanDifferenceAndThePsnrWorkedOutByHand) {
  const FigureCase& c = GetParam();
  // Both orders are computed so the symmetry of each figure is checked against the same hand
  // value.
  const PictureDifference forward = pictureDifference(c.a, c.b);
  const PictureDifference backward = pictureDifference(c.b, c.a);
  EXPECT_EQ(forward.meanAbsoluteDifference(), c.mad);
  EXPECT_EQ(forward.psnr(), c.psnr);
  // |a - b| and (a - b)^2 do not care which picture comes first.
  EXPECT_EQ(backward.meanAbsoluteDifference(), c.mad);
  EXPECT_EQ(backward.psnr(), c.psnr);
}

// One of 18 levels six off: a mean difference of 6/18 and a mean square of 36/18 = 2. Black
// against white is as far as two pictures go: 255 levels and 0 dB.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureFigures,
    testing::Values(FigureCase{"OneLevelSixOff", std::vector<Level>(18, 10),
                               withOneLevel(std::vector<Level>(18, 10), 0, 16), 6.0 / 18,
                               10 * std::log10(255.0 * 255.0 / 2)},
                    FigureCase{"EqualPictures", std::vector<Level>(18, 77),
                               std::vector<Level>(18, 77), 0,
                               std::numeric_limits<double>::infinity()},
                    FigureCase{"BlackAgainstWhite", std::vector<Level>(30, 0),
                               std::vector<Level>(30, 255), 255, 0},
                    FigureCase{"OneLevel", {200}, {199}, 1, 10 * std::log10(255.0 * 255.0)}),
    [](const testing::TestParamInfo<FigureCase>& info) { return info.param.name; });

TEST(PictureDifference, GivesTheDoublesOfTheOracleAtLengthsAroundItsBlocks) {
  // The sums run in blocks of 65,536 levels; lengths below, at and beyond a block and ragged.
  for (const std::size_t count : {1u, 3u, 60000u, 65535u, 65536u, 65537u, 131072u, 270001u}) {
    // Seeds differ per length and between a and b, so the two pictures are unrelated at each
    // length.
    const std::vector<Level> a = randomLevels(count, 1 + static_cast<unsigned>(count));
    const std::vector<Level> b = randomLevels(count, 2 + static_cast<unsigned>(count));
    const Oracle oracle(a, b);
    const PictureDifference difference = pictureDifference(a, b);
    // The sums are compared as doubles. Even at 270,001 levels the square sum stays below
    // 270,001·255² ≈ 1.8e10, which a double holds exactly, so equality is exact.
    EXPECT_EQ(static_cast<double>(difference.absoluteSum), oracle.absoluteSum) << count;
    EXPECT_EQ(static_cast<double>(difference.squareSum), oracle.squareSum) << count;
    EXPECT_EQ(difference.count, count);
    EXPECT_EQ(difference.meanAbsoluteDifference(), oracle.mad()) << count;
    EXPECT_EQ(difference.psnr(), oracle.psnr()) << count;
  }
}

// One block of 65,536 squares at 255² sums to 4,261,478,400. That is just under 2³² =
// 4,294,967,296, so the block fits, and only the 64-bit total across blocks can hold the whole.
TEST(PictureDifference, KeepsTheLargestStepsOfManyBlocksExact) {
  // Every square at its largest, 255^2, over four blocks and more: a block's 32-bit sum is full.
  const std::size_t count = 4 * 65536 + 11;
  const PictureDifference difference =
      pictureDifference(std::vector<Level>(count, 0), std::vector<Level>(count, 255));
  EXPECT_EQ(difference.absoluteSum, std::uint64_t{255} * count);
  EXPECT_EQ(difference.squareSum, std::uint64_t{255 * 255} * count);
  // Every step is 255, so the mean square is 255² and the PSNR is 10·log10(1) = 0.
  EXPECT_EQ(difference.psnr(), 0);
}

TEST(PictureDifference, OfPlanesIsThatOfTheirLevels) {
  // 37 × 23 = 851 levels, a size that fills no block or row width evenly.
  PicturePlanes a(PlaneSize{37, 23});
  PicturePlanes b(PlaneSize{37, 23});
  const std::vector<Level> levelsA = randomLevels(a.count(), 7);
  const std::vector<Level> levelsB = randomLevels(b.count(), 8);
  // Fills each plane with known random levels so the oracle can see the same values as flat
  // vectors.
  std::copy(levelsA.begin(), levelsA.end(), a.levels().begin());
  std::copy(levelsB.begin(), levelsB.end(), b.levels().begin());
  const Oracle oracle(levelsA, levelsB);
  EXPECT_EQ(meanAbsoluteDifference(a, b), oracle.mad());
  EXPECT_EQ(psnr(a, b), oracle.psnr());
}

// Covers two sizes with equal level counts (4×3 against 3×4), two lengths, and empty inputs as
// vectors and as default planes.
TEST(PictureDifference, RefusesPicturesOfTwoSizesAndNoLevels) {
  EXPECT_THROW(pictureDifference(PicturePlanes(PlaneSize{4, 3}), PicturePlanes(PlaneSize{3, 4})),
               std::invalid_argument);
  EXPECT_THROW(pictureDifference(std::vector<Level>(5), std::vector<Level>(6)),
               std::invalid_argument);
  EXPECT_THROW(pictureDifference(std::vector<Level>(), std::vector<Level>()),
               std::invalid_argument);
  EXPECT_THROW(pictureDifference(PicturePlanes(), PicturePlanes()), std::invalid_argument);
}

}  // namespace
}  // namespace tftsim
