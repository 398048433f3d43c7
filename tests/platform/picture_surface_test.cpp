/*
 * Tests PictureSurface. It covers sizing to black RGB32 memory, failures that keep the old
 * content, fill and canvas access with colour values, and copyFrom clipping checked against a
 * pixel-by-pixel model. It also covers storing planes, the record of the changed area, and loading
 * or placing pictures. Helpers paint a pattern in which every pixel differs and read a surface
 * back as a flat list of colour values, top row first.
 */
#include "platform/picture_surface.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "core/error.h"
#include "pictures/picture_errors.h"
#include "pictures/planes_transfer.h"

namespace tftsim {
namespace {

// Every pixel different and no channel symmetric, so that a shifted, flipped or swapped copy shows.
ColourValue pattern(int x, int y) { return colourValue(x + 1, 16 * y + 3, x * y + 5); }

// setSize comes first, so any earlier content is replaced before every pixel gets the pattern.
void paint(PictureSurface& surface, int width, int height) {
  surface.setSize(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) surface.canvas().setPixel(x, y, pattern(x, y));
  }
}

std::vector<ColourValue> pixelsOf(const PictureSurface& surface) {
  std::vector<ColourValue> pixels;
  for (int y = 0; y < surface.height(); ++y) {
    for (int x = 0; x < surface.width(); ++x) pixels.push_back(surface.canvas().pixel(x, y));
  }
  return pixels;
}

TEST(PictureSurface, StartsEmptyAndSetSizeGivesBlackMemory) {
  PictureSurface surface;
  EXPECT_EQ(surface.bounds(), QRect());
  surface.setSize(7, 3);
  EXPECT_EQ(surface.bounds(), QRect(0, 0, 7, 3));
  EXPECT_EQ(surface.image().format(), QImage::Format_RGB32);
  // 7 x 3 gives 21 black pixels.
  EXPECT_EQ(pixelsOf(surface), std::vector<ColourValue>(21, 0));
}

TEST(PictureSurface, SetSizeReplacesTheContent) {
  PictureSurface surface;
  paint(surface, 4, 4);
  surface.setSize(4, 4);
  EXPECT_EQ(pixelsOf(surface), std::vector<ColourValue>(16, 0));
}

TEST(PictureSurface, SizeOfZeroOrLessChangesNothing) {
  // Any dimension of zero or less is ignored: the surface keeps its 3 x 2 size and pixels.
  for (const QSize size : {QSize(0, 5), QSize(5, 0), QSize(-1, 5), QSize(5, -3)}) {
    PictureSurface surface;
    paint(surface, 3, 2);
    const auto before = pixelsOf(surface);
    surface.setSize(size.width(), size.height());
    EXPECT_EQ(surface.bounds(), QRect(0, 0, 3, 2)) << size.width() << "x" << size.height();
    EXPECT_EQ(pixelsOf(surface), before);
  }
}

TEST(PictureSurface, MemoryThatCannotBeHadRaisesAndKeepsTheOld) {
  PictureSurface surface;
  paint(surface, 3, 2);
  const auto before = pixelsOf(surface);
  try {
    // 100 million pixels cannot be had, so setSize throws Error and keeps the 3 x 2 content.
    surface.setSize(100'000'000, 1);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Surface cannot be made");
  }
  EXPECT_EQ(surface.bounds(), QRect(0, 0, 3, 2));
  EXPECT_EQ(pixelsOf(surface), before);
}

TEST(PictureSurface, KeepsItsSystemMemoryMark) {
  PictureSurface surface;
  EXPECT_FALSE(surface.systemMemory());
  surface.setSystemMemory(true);
  // The mark survives setSize.
  surface.setSize(2, 2);
  EXPECT_TRUE(surface.systemMemory());
}

TEST(PictureSurface, FillsWithAColourValue) {
  PictureSurface surface;
  paint(surface, 3, 2);
  // 197121 is 0x030201, which as a colour value is red 1, green 2, blue 3.
  surface.fill(197121);
  EXPECT_EQ(pixelsOf(surface), std::vector<ColourValue>(6, colourValue(1, 2, 3)));
  EXPECT_EQ(surface.image().pixel(2, 1), qRgb(1, 2, 3));
  surface.fill(0);
  EXPECT_EQ(pixelsOf(surface), std::vector<ColourValue>(6, 0));
}

TEST(PictureSurface, CanvasReadsColourValuesAndAllBitsOutside) {
  PictureSurface surface;
  surface.setSize(3, 2);
  surface.canvas().setPixel(2, 1, 0xC08040);
  EXPECT_EQ(surface.canvas().pixel(2, 1), 0xC08040u);
  // The same value reads back unchanged from the canvas, but the image shows it as red 0x40, green
  // 0x80 and blue 0xC0.
  EXPECT_EQ(surface.image().pixel(2, 1), qRgb(0x40, 0x80, 0xC0));
  for (const QPoint outside : {QPoint(3, 0), QPoint(0, 2), QPoint(-1, 0), QPoint(0, -1)}) {
    // Every coordinate outside the surface reads kInvalidColour.
    EXPECT_EQ(surface.canvas().pixel(outside.x(), outside.y()), kInvalidColour);
  }
}

TEST(PictureSurface, ReleaseGivesTheMemoryBack) {
  // liveCount counts surfaces from construction to destruction; release() frees the memory, but
  // the surface still counts until it is destroyed.
  const int before = PictureSurface::liveCount();
  {
    PictureSurface surface;
    EXPECT_EQ(PictureSurface::liveCount(), before + 1);
    surface.setSize(5, 5);
    surface.release();
    EXPECT_EQ(surface.bounds(), QRect());
    EXPECT_EQ(surface.canvas().pixel(0, 0), kInvalidColour);
  }
  EXPECT_EQ(PictureSurface::liveCount(), before);
}

// The copy, stated pixel by pixel: every source pixel inside both the rectangle and the source
// lands where the placement puts it, if that is inside the destination.
std::vector<ColourValue> expectedCopy(const PictureSurface& destination, int x, int y,
                                      const QRect& rect, const PictureSurface& source) {
  // Starts from the destination's current pixels, so every pixel the copy does not reach must stay
  // unchanged.
  std::vector<ColourValue> pixels = pixelsOf(destination);
  for (int sy = rect.top(); sy <= rect.bottom(); ++sy) {
    for (int sx = rect.left(); sx <= rect.right(); ++sx) {
      // The offset inside the rectangle is added to the placement; for example a rectangle
      // starting at x -3, placed at 0, puts source column 0 at dx 3.
      const int dx = x + sx - rect.left();
      const int dy = y + sy - rect.top();
      // Clipping to the source and clipping to the destination are checked separately, and
      // copyFrom must match both.
      if (sx < 0 || sy < 0 || sx >= source.width() || sy >= source.height()) continue;
      if (dx < 0 || dy < 0 || dx >= destination.width() || dy >= destination.height()) continue;
      pixels[static_cast<std::size_t>(dy * destination.width() + dx)] = pattern(sx, sy);
    }
  }
  return pixels;
}

struct CopyCase {
  const char* name;
  int x;
  int y;
  QRect rect;
  // Lets gtest print a case by its name.
  friend void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.name; }
};

class PictureSurfaceCopy : public testing::TestWithParam<CopyCase> {};

TEST_P(PictureSurfaceCopy, ClipsRectangleAndPlacementAlike) {
  const CopyCase& c = GetParam();
  PictureSurface source;
  paint(source, 8, 4);
  PictureSurface destination;
  destination.setSize(10, 6);
  // The grey fill tells untouched pixels apart from copied ones.
  destination.fill(colourValue(9, 9, 9));
  const auto expected = expectedCopy(destination, c.x, c.y, c.rect, source);
  destination.copyFrom(c.x, c.y, c.rect, &source);
  EXPECT_EQ(pixelsOf(destination), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureSurfaceCopy,
    testing::Values(CopyCase{"whole source inside", 1, 2, QRect(0, 0, 8, 4)},
                    CopyCase{"rectangle larger than the source", 1, 1, QRect(0, 0, 200, 100)},
                    CopyCase{"part of the source", 3, 1, QRect(2, 1, 3, 2)},
                    CopyCase{"left of the destination", -5, 0, QRect(0, 0, 200, 100)},
                    CopyCase{"above the destination", 2, -3, QRect(0, 0, 8, 4)},
                    CopyCase{"past the right edge", 7, 3, QRect(0, 0, 8, 4)},
                    CopyCase{"rectangle starting left of the source", 0, 0, QRect(-3, -1, 6, 4)},
                    CopyCase{"at the destination's width", 10, 0, QRect(0, 0, 8, 4)},
                    CopyCase{"beyond the destination", 11, 7, QRect(0, 0, 8, 4)},
                    CopyCase{"entirely left", -200, 0, QRect(0, 0, 200, 100)}),
    [](const testing::TestParamInfo<CopyCase>& info) {
      // Test names may hold only letters, digits and underscores, so spaces and apostrophes become
      // '_'.
      std::string name = info.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(PictureSurface, CopyFromNothingChangesNothing) {
  PictureSurface destination;
  paint(destination, 4, 4);
  const auto before = pixelsOf(destination);
  // A null source changes nothing.
  destination.copyFrom(0, 0, QRect(0, 0, 200, 100), nullptr);
  EXPECT_EQ(pixelsOf(destination), before);
}

TEST(PictureSurface, StorePlanesWritesWhatTheCanvasWouldWrite) {
  ColourPlanes planes;
  for (std::size_t i = 0; i < planes.levels.size(); ++i) {
    // Levels vary with the index, with an extra step every 20000, and wrap through the cast.
    planes.levels[i] = static_cast<Level>(i * 7 + i / 20000);
  }
  // Sizes equal to, smaller than and larger than the 200 x 100 planes, so storePlanes must clip
  // the way writePlanes does.
  for (const QSize size : {QSize(200, 100), QSize(120, 40), QSize(300, 150)}) {
    PictureSurface stored;
    PictureSurface written;
    paint(stored, size.width(), size.height());
    paint(written, size.width(), size.height());
    stored.storePlanes(planes);
    writePlanes(planes, written.canvas());
    EXPECT_EQ(stored.image(), written.image()) << size.width() << "x" << size.height();
  }
}

TEST(PictureSurface, NotesTheAreaThatChanged) {
  PictureSurface source;
  paint(source, 8, 4);
  PictureSurface surface;
  surface.setSize(10, 6);
  // setSize marks the whole surface as changed; taking the area clears the record.
  EXPECT_EQ(surface.takeChangedArea(), QRect(0, 0, 10, 6));
  EXPECT_EQ(surface.takeChangedArea(), QRect());
  // The first copy changes columns 0 to 4 of rows 1 to 4, and the second changes columns 8 to 9 of
  // rows 4 to 5. Their bounding rectangle runs from (0, 1) to (9, 5).
  surface.copyFrom(-3, 1, QRect(0, 0, 200, 100), &source);
  surface.copyFrom(8, 4, QRect(0, 0, 200, 100), &source);
  EXPECT_EQ(surface.takeChangedArea(), QRect(QPoint(0, 1), QPoint(9, 5)));
  // A copy that lands wholly outside notes nothing.
  surface.copyFrom(20, 0, QRect(0, 0, 200, 100), &source);
  EXPECT_EQ(surface.takeChangedArea(), QRect());
  // A canvas write marks the whole surface, not just the pixel.
  surface.canvas().setPixel(1, 1, 0);
  EXPECT_EQ(surface.takeChangedArea(), QRect(0, 0, 10, 6));
  surface.fill(0);
  EXPECT_EQ(surface.takeChangedArea(), QRect(0, 0, 10, 6));
}

class PictureSurfaceLoad : public testing::Test {
 protected:
  // Fails the test at once when the temporary folder cannot be made.
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
  QString path(const char* name) const { return folder_.filePath(name); }
  void write(const char* name, const QByteArray& bytes) const {
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  QTemporaryDir folder_;
};

TEST_F(PictureSurfaceLoad, TakesThePicturesSizeAndPixels) {
  PictureSurface picture;
  paint(picture, 5, 3);
  // Saved with Qt's own BMP writer.
  ASSERT_TRUE(picture.image().save(path("p.bmp"), "BMP"));
  PictureSurface surface;
  surface.setSize(200, 100);
  // Loading takes the picture's 5 x 3 size in place of 200 x 100.
  surface.loadFromFile(path("p.bmp"));
  EXPECT_EQ(surface.bounds(), QRect(0, 0, 5, 3));
  EXPECT_EQ(surface.image().format(), QImage::Format_RGB32);
  EXPECT_EQ(pixelsOf(surface), pixelsOf(picture));
}

TEST_F(PictureSurfaceLoad, AnEmptyFileLeavesTheSurfaceAsItWas) {
  // An empty file neither throws nor changes the surface.
  write("empty.bmp", {});
  PictureSurface surface;
  paint(surface, 3, 2);
  const auto before = pixelsOf(surface);
  surface.loadFromFile(path("empty.bmp"));
  EXPECT_EQ(surface.bounds(), QRect(0, 0, 3, 2));
  EXPECT_EQ(pixelsOf(surface), before);
}

TEST_F(PictureSurfaceLoad, AFileThatCannotBeDecodedRaisesAndLeavesTheSurface) {
  // Undecodable content raises InvalidPictureError and keeps the old content.
  write("text.bmp", "This is no picture.\n");
  PictureSurface surface;
  paint(surface, 3, 2);
  const auto before = pixelsOf(surface);
  try {
    surface.loadFromFile(path("text.bmp"));
    FAIL() << "no error";
  } catch (const InvalidPictureError& error) {
    EXPECT_STREQ(error.what(), "Bitmap image is not valid");
  }
  EXPECT_EQ(surface.bounds(), QRect(0, 0, 3, 2));
  EXPECT_EQ(pixelsOf(surface), before);
}

// Placing keeps the surface's size: the picture's top-left where it reaches, the colour beyond.
class PictureSurfacePlace : public testing::TestWithParam<QSize> {};

TEST_P(PictureSurfacePlace, KeepsTheSizeAndFillsBeyondThePicture) {
  PictureSurface picture;
  paint(picture, GetParam().width(), GetParam().height());
  PictureSurface surface;
  surface.setSize(6, 4);
  // Clears the record left by setSize, so that only placePicture's change is checked.
  surface.takeChangedArea();
  const ColourValue white = colourValue(255, 255, 255);
  surface.placePicture(picture.image(), white);
  EXPECT_EQ(surface.bounds(), QRect(0, 0, 6, 4));
  EXPECT_EQ(surface.takeChangedArea(), QRect(0, 0, 6, 4));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      // The sizes cover smaller, equal, wider, taller and larger than the 6 x 4 surface.
      const bool inside = x < GetParam().width() && y < GetParam().height();
      EXPECT_EQ(surface.canvas().pixel(x, y), inside ? pattern(x, y) : white) << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureSurfacePlace,
                         testing::Values(QSize(2, 1), QSize(6, 4), QSize(9, 2), QSize(3, 7),
                                         QSize(10, 10)),
                         [](const auto& info) {
                           return std::to_string(info.param.width()) + "x" +
                                  std::to_string(info.param.height());
                         });

TEST(PictureSurface, PlacingAPictureWithoutPixelsChangesNothing) {
  PictureSurface surface;
  paint(surface, 3, 2);
  const auto before = pixelsOf(surface);
  // A null image changes nothing.
  surface.placePicture(QImage(), colourValue(255, 255, 255));
  EXPECT_EQ(pixelsOf(surface), before);
}

}  // namespace
}  // namespace tftsim
