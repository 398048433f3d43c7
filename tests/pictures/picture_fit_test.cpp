#include "pictures/picture_fit.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>

namespace tftsim {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;

// A picture of uniform square blocks, each of its own colour: scaled by exactly 1 / side, every
// pixel becomes the colour of one block.
class BlockPicture {
 public:
  BlockPicture(int width, int height, int side) : side_(side), columns_(width / side) {
    std::mt19937 random(static_cast<unsigned>(width * 7 + height));
    for (int i = 0; i < columns_ * (height / side); ++i) {
      colours_.push_back(qRgb(random() & 0xFF, random() & 0xFF, random() & 0xFF));
    }
    image_ = QImage(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        image_.setPixel(x, y, block(x / side, y / side));
      }
    }
  }
  QRgb block(int column, int row) const {
    return colours_[static_cast<std::size_t>(row * columns_ + column)];
  }
  const QImage& image() const { return image_; }

 private:
  int side_;
  int columns_;
  std::vector<QRgb> colours_;
  QImage image_;
};

QImage uniform(int width, int height, QRgb colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

struct FitCase {
  const char* name;
  QImage picture;
  PictureFit fit;
  // The expected colour of model pixel (x, y), worked out by hand.
  std::function<QRgb(int x, int y)> expected;
  friend void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<FitCase> fitCases() {
  const BlockPicture wide(800, 200, 2);  // 4:1
  const BlockPicture tall(400, 800, 2);  // 1:2
  const BlockPicture flat(400, 100, 2);  // 4:1, halved to 200 x 50
  const BlockPicture narrow(100, 200, 2);
  const QRgb c = qRgb(10, 200, 77);
  return {
      // Cover, 800 x 200: the middle 400 x 200, columns 200..599, halved: blocks 100..299.
      {"CoverWide", wide.image(), PictureFit::Cover,
       [wide](int x, int y) { return wide.block(100 + x, y); }},
      // Cover, 400 x 800: the middle 400 x 200, rows 300..499, halved: block rows 150..249.
      {"CoverTall", tall.image(), PictureFit::Cover,
       [tall](int x, int y) { return tall.block(x, 150 + y); }},
      // Contain, 400 x 100: halved to 200 x 50, rows 25..74.
      {"ContainWide", flat.image(), PictureFit::Contain,
       [flat](int x, int y) { return y >= 25 && y < 75 ? flat.block(x, y - 25) : kWhite; }},
      // Contain, 100 x 200: halved to 50 x 100, columns 75..124.
      {"ContainTall", narrow.image(), PictureFit::Contain,
       [narrow](int x, int y) { return x >= 75 && x < 125 ? narrow.block(x - 75, y) : kWhite; }},
      // Enlarged, a uniform picture stays uniform: 37 x 91 covers as one colour ...
      {"CoverEnlarges", uniform(37, 91, c), PictureFit::Cover, [c](int, int) { return c; }},
      // ... and is contained as 37 * 100 / 91 = 40.7, so 41 columns, from (200 - 41) / 2 = 79.
      {"ContainEnlarges", uniform(37, 91, c), PictureFit::Contain,
       [c](int x, int) { return x >= 79 && x < 120 ? c : kWhite; }},
      // 100 x 40 is wider than 2:1: 200 x 80, rows 10..89.
      {"ContainEnlargesWide", uniform(100, 40, c), PictureFit::Contain,
       [c](int, int y) { return y >= 10 && y < 90 ? c : kWhite; }},
  };
}

class PictureFitTest : public testing::TestWithParam<FitCase> {};

TEST_P(PictureFitTest, GivesThePixelsWorkedOutByHand) {
  const FitCase& c = GetParam();
  const QImage fitted = fitPicture(c.picture, c.fit);
  ASSERT_EQ(fitted.size(), QSize(200, 100));
  ASSERT_EQ(fitted.format(), QImage::Format_RGB32);
  int wrong = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (fitted.pixel(x, y) != c.expected(x, y) && ++wrong <= 5) {
        ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << fitted.pixel(x, y)
                      << " instead of " << c.expected(x, y);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureFitTest, testing::ValuesIn(fitCases()),
                         [](const testing::TestParamInfo<FitCase>& info) {
                           return std::string(info.param.name);
                         });

// A picture of the model's size needs no fitting: every way gives it back unchanged.
TEST(PictureFit, APictureOfTheModelsSizeStaysAsItIs) {
  const BlockPicture picture(200, 100, 1);
  for (const PictureFit fit : {PictureFit::TopLeft, PictureFit::Cover, PictureFit::Contain}) {
    SCOPED_TRACE(static_cast<int>(fit));
    EXPECT_EQ(fitPicture(picture.image(), fit), picture.image());
  }
}

TEST(PictureFit, TopLeftLeavesThePictureToTheWindowsWay) {
  const QImage picture = uniform(640, 480, qRgb(1, 2, 3));
  EXPECT_EQ(fitPicture(picture, PictureFit::TopLeft), picture);
}

struct RegionCase {
  QSize picture;
  QRect cover;
  QRect contain;
};

// Photographs' sizes and the extremes, worked out by hand: cover keeps the full height and
// twice that width, or the full width and half of it, rounded up; contain rounds halves up.
TEST(PictureFit, RegionsOfCommonAndExtremeSizes) {
  const RegionCase cases[] = {
      // 640 x 480: half the width is 320 rows, from (480 - 320) / 2; 640 * 100 / 480 = 133.3.
      {{640, 480}, {0, 80, 640, 320}, {33, 0, 133, 100}},
      // 1920 x 1080: 960 rows from 60; 1920 * 100 / 1080 = 177.8, from (200 - 178) / 2.
      {{1920, 1080}, {0, 60, 1920, 960}, {11, 0, 178, 100}},
      // 1000 x 100: 200 columns from 400; 100 * 200 / 1000 = 20 rows from 40.
      {{1000, 100}, {400, 0, 200, 100}, {0, 40, 200, 20}},
      // 201 x 100: 200 columns from 0 (the odd one left over on the right); 100 * 200 / 201
      // = 99.5, which rounds to 100.
      {{201, 100}, {0, 0, 200, 100}, {0, 0, 200, 100}},
      // 201 x 101 is below 2:1: 101 rows, half of 201 rounded up, from 0.
      {{201, 101}, {0, 0, 201, 101}, {0, 0, 199, 100}},
      // Never less than one pixel.
      {{10000, 1}, {4999, 0, 2, 1}, {0, 49, 200, 1}},
      {{1, 10000}, {0, 4999, 1, 1}, {99, 0, 1, 100}},
  };
  for (const RegionCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.picture.width()) + " x " + std::to_string(c.picture.height()));
    EXPECT_EQ(coverRegion(c.picture), c.cover);
    EXPECT_EQ(containPlace(c.picture), c.contain);
  }
}

}  // namespace
}  // namespace tftsim
