// LoadSourcePicture and StoreResultPicture on files in a temporary current directory.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "core/colour_planes.h"
#include "core/simulation_state.h"
#include "display/display_state.h"
#include "display/picture_display.h"
#include "pictures/picture_errors.h"

namespace tftsim {
namespace {

// Asymmetric in x, y and channel order.
QRgb filePattern(int x, int y) { return qRgb((x * 3) & 0xFF, (y * 5 + 1) & 0xFF, (x + y) & 0xFF); }

// An ASSERT failure here returns from this helper only; the QFile destructor closes the file.
void writeFile(const QString& name, const QByteArray& bytes) {
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

class PictureTransfersTest : public testing::Test {
 protected:
  PictureTransfersTest() : display_(area_) {
    EXPECT_TRUE(folder_.isValid());
    previousFolder_ = QDir::currentPath();
    // Pictures are looked up by relative name (for example "1.bmp"), so each test works in its own
    // empty folder.
    QDir::setCurrent(folder_.path());
    SimulationState = SimulationStateRecord{};
    DisplayState = DisplayStateRecord{};
    SourcePlanes = ColourPlanes{};
    PerceivedPlanes = ColourPlanes{};
    // The surfaces are created only after the global state has been reset.
    display_.CreatePictureSurfaces();
  }
  ~PictureTransfersTest() override {
    // The previous folder is restored in the destructor body, before folder_ is destroyed and
    // removes the temporary folder.
    QDir::setCurrent(previousFolder_);
    SimulationState = SimulationStateRecord{};
    DisplayState = DisplayStateRecord{};
    SourcePlanes = ColourPlanes{};
    PerceivedPlanes = ColourPlanes{};
  }

  static void writePicture(const QString& name, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) image.setPixel(x, y, filePattern(x, y));
    }
    ASSERT_TRUE(image.save(name, "BMP"));
  }
  void load(int pictureNumber) {
    // LoadSourcePicture takes the file's number from SimulationState.PictureNumber.
    SimulationState.PictureNumber = pictureNumber;
    display_.LoadSourcePicture();
  }
  // Surfaces[0] holds the source picture and Surfaces[1] the result.
  PictureSurface& source() { return *display_.Surfaces[0]; }

  // The source surface holds the same 200 x 100 cell as the planes: the picture where it
  // reaches, white beyond.
  void expectSurfaceHoldsThePattern(int width, int height) {
    // The surface is always 200 x 100, whatever the size of the file.
    ASSERT_EQ(source().bounds(), QRect(0, 0, 200, 100));
    for (int x = 0; x < 200; ++x) {
      for (int y = 0; y < 100; ++y) {
        const bool inside = x < width && y < height;
        ASSERT_EQ(source().image().pixel(x, y), inside ? filePattern(x, y) : qRgb(255, 255, 255))
            << x << ", " << y;
      }
    }
  }
  static void expectPlanesHoldThePattern(int width, int height) {
    for (int x = 0; x < 200; ++x) {
      for (int y = 0; y < 100; ++y) {
        const bool inside = x < width && y < height;
        const QRgb pixel = filePattern(x, y);
        // Plane 0 is red, 1 green and 2 blue, and each is 255 beyond the picture.
        ASSERT_EQ(SourcePlanes.at(0, x, y), inside ? qRed(pixel) : 255) << x << ", " << y;
        ASSERT_EQ(SourcePlanes.at(1, x, y), inside ? qGreen(pixel) : 255) << x << ", " << y;
        ASSERT_EQ(SourcePlanes.at(2, x, y), inside ? qBlue(pixel) : 255) << x << ", " << y;
      }
    }
  }

  QTemporaryDir folder_;
  QString previousFolder_;
  DisplayArea area_;
  PictureDisplay display_;
};

TEST_F(PictureTransfersTest, APixelC08040LoadsAsRed64Green128Blue192) {
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(Qt::black);
  image.setPixel(7, 3, qRgb(0x40, 0x80, 0xC0));
  ASSERT_TRUE(image.save("1.bmp", "BMP"));
  load(1);
  // The canvas packs blue high and red low: 0xC0 * 65536 + 0x80 * 256 + 0x40 = 12,615,744.
  EXPECT_EQ(source().canvas().pixel(7, 3), 12'615'744u);
  EXPECT_EQ(SourcePlanes.at(0, 7, 3), 64);
  EXPECT_EQ(SourcePlanes.at(1, 7, 3), 128);
  EXPECT_EQ(SourcePlanes.at(2, 7, 3), 192);
  // With x and y swapped the pixel is black, so the planes are not transposed.
  EXPECT_EQ(SourcePlanes.at(2, 3, 7), 0);
}

TEST_F(PictureTransfersTest, TheNumberNamesTheFile) {
  // The widths 10, 20 and 100 give each load a picture different from the one before it.
  for (int number : {1, 2, 10}) {
    writePicture(QString::number(number) + ".bmp", 10 * number, 20);
    load(number);
    expectSurfaceHoldsThePattern(10 * number, 20);
  }
}

TEST_F(PictureTransfersTest, PicturesOfEverySizeFillTheCellWhereTheyReach) {
  // One size exactly fills the cell, one is smaller, one is larger and so cropped, and one is
  // wider but shorter.
  const QSize sizes[] = {{200, 100}, {100, 50}, {400, 200}, {250, 40}};
  for (const QSize size : sizes) {
    writePicture("3.bmp", size.width(), size.height());
    load(3);
    expectSurfaceHoldsThePattern(size.width(), size.height());
    expectPlanesHoldThePattern(size.width(), size.height());
  }
}

TEST_F(PictureTransfersTest, WithNoPictureTheBlackSurfaceIsReadBack) {
  // Filling the planes with 7 first shows that the load really overwrote them with zeros from the
  // black surface.
  SourcePlanes.levels.fill(7);
  load(1);
  EXPECT_EQ(SourcePlanes, ColourPlanes{});
  EXPECT_EQ(source().bounds(), QRect(0, 0, 200, 100));
}

// Each case replaces a good picture 1 with picture 2 in some state; the first keeps showing.
struct KeepCase {
  const char* name;
  void (*make)();
  // PrintTo lets gtest show a case by its name in failure messages.
  friend void PrintTo(const KeepCase& c, std::ostream* out) { *out << c.name; }
};

class PictureThatIsNotLoaded : public PictureTransfersTest,
                               public testing::WithParamInterface<KeepCase> {};

TEST_P(PictureThatIsNotLoaded, KeepsThePreviousPictureAndPlanes) {
  writePicture("1.bmp", 100, 50);
  load(1);
  // The case prepares file 2 only after picture 1 has loaded, so picture 1 is what must remain.
  GetParam().make();
  load(2);
  expectSurfaceHoldsThePattern(100, 50);
  expectPlanesHoldThePattern(100, 50);
}

// The last argument names each instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Files, PictureThatIsNotLoaded,
    testing::Values(KeepCase{"Missing", [] {}}, KeepCase{"Empty", [] { writeFile("2.bmp", {}); }},
                    KeepCase{"Folder", [] { ASSERT_TRUE(QDir().mkdir("2.bmp")); }},
                    // Read as a picture, a pipe would hold the window for good and a device
                    // would be read up to the size limit.
                    KeepCase{"NamedPipe", [] { ASSERT_EQ(mkfifo("2.bmp", 0644), 0); }},
                    KeepCase{"Device", [] { ASSERT_EQ(symlink("/dev/zero", "2.bmp"), 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureTransfersTest, AReadOnlyPictureIsShown) {
  writePicture("5.bmp", 100, 50);
  // With only read permission the file still loads, so reading is all the load needs.
  ASSERT_TRUE(QFile::setPermissions("5.bmp", QFile::ReadOwner | QFile::ReadGroup));
  load(5);
  expectSurfaceHoldsThePattern(100, 50);
  expectPlanesHoldThePattern(100, 50);
}

TEST_F(PictureTransfersTest, ATextFileRaisesAndKeepsThePreviousPicture) {
  writePicture("1.bmp", 100, 50);
  load(1);
  writeFile("4.bmp", "Not a picture at all.\n");
  try {
    load(4);
    FAIL() << "no error";
  } catch (const InvalidPictureError& error) {
    // The error carries this exact message, and the catch proves its type.
    EXPECT_STREQ(error.what(), "Bitmap image is not valid");
  }
  expectSurfaceHoldsThePattern(100, 50);
  expectPlanesHoldThePattern(100, 50);
}

// Each pixel packs to 1 + 2 * 256 + 3 * 65536 = 197,121.
TEST_F(PictureTransfersTest, StoringRed1Green2Blue3Writes197121) {
  PerceivedPlanes.levels.fill(0);
  for (int x = 0; x < 200; ++x) {
    for (int y = 0; y < 100; ++y) {
      PerceivedPlanes.at(0, x, y) = 1;
      PerceivedPlanes.at(1, x, y) = 2;
      PerceivedPlanes.at(2, x, y) = 3;
    }
  }
  // A value set apart in the top-right corner shows that row 0 of the planes lands at the top of
  // the canvas, not flipped.
  PerceivedPlanes.at(0, 199, 0) = 255;  // the top-right corner, apart
  display_.StoreResultPicture();
  const PictureCanvas& result = display_.Surfaces[1]->canvas();
  EXPECT_EQ(result.pixel(0, 0), 197'121u);
  EXPECT_EQ(result.pixel(120, 99), 197'121u);
  EXPECT_EQ(result.pixel(199, 0), colourValue(255, 2, 3));
  EXPECT_EQ(result.pixel(0, 99), 197'121u);
}

TEST_F(PictureTransfersTest, AFailedRecomputeClearsBusyAndKeepsWhatWasShown) {
  writePicture("1.bmp", 200, 100);
  recomputeWithPictureWhileBusy(display_);
  // copy() takes a deep copy, so a later write to the surface cannot change what is compared.
  const QImage shownResult = display_.Surfaces[1]->image().copy();
  const ColourPlanes shownPlanes = SourcePlanes;
  writeFile("4.bmp", "Not a picture at all.\n");
  SimulationState.PictureNumber = 4;
  // Cleared so the check below shows that the failing path still asked for a redraw.
  DisplayState.RedrawNeeded = false;
  EXPECT_THROW(recomputeWithPictureWhileBusy(display_), InvalidPictureError);
  // Busy is cleared even though the recompute threw.
  EXPECT_FALSE(DisplayState.Busy);
  EXPECT_TRUE(DisplayState.RedrawNeeded);
  EXPECT_EQ(SourcePlanes, shownPlanes);
  EXPECT_EQ(display_.Surfaces[1]->image(), shownResult);
}

TEST_F(PictureTransfersTest, WithoutSurfacesTheTransfersDoNothing) {
  writePicture("1.bmp", 200, 100);
  display_.releasePictureSurfaces();
  SourcePlanes.levels.fill(9);
  load(1);
  display_.StoreResultPicture();
  // The 9 survives because, without surfaces, the load leaves the planes untouched.
  EXPECT_EQ(SourcePlanes.at(1, 5, 5), 9);
}

}  // namespace
}  // namespace tftsim
