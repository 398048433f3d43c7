// tftsim-render with a person's own pictures: any format in, PNG out, fitting, the size notice,
// the rules of the output names and the all-or-nothing outputs.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <ostream>
#include <random>

#include "pictures/result_file.h"
#include "render_process.h"
#include "support/picture_files.h"

namespace tftsim {
namespace {

using test::decodedFile;
using test::encodeGif;
using test::encodeWithQt;
using test::fileContents;
using test::runRender;
using test::writeFile;

QByteArray bytesOf(const ResultFileBytes& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// A 200 x 100 picture of few colours (a GIF holds it) with edges in every plane.
QImage stripes() {
  QImage image(200, 100, QImage::Format_RGB32);
  const QRgb colours[] = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(200, 30, 90), qRgb(20, 180, 250),
                          qRgb(128, 128, 0)};
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      image.setPixel(x, y, colours[(x / 17 + y / 9) % 5]);
    }
  }
  return image;
}

// A picture of uniform square blocks of random colours, whose halving is known exactly.
QImage blocks(int width, int height, int side) {
  std::mt19937 random(static_cast<unsigned>(width + 3 * height));
  QImage image(width, height, QImage::Format_RGB32);
  for (int by = 0; by < height; by += side) {
    for (int bx = 0; bx < width; bx += side) {
      const QRgb colour = qRgb(random() & 0xFF, random() & 0xFF, random() & 0xFF);
      for (int y = by; y < by + side; ++y) {
        for (int x = bx; x < bx + side; ++x) image.setPixel(x, y, colour);
      }
    }
  }
  return image;
}

class RenderPictures : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString path(const QString& name) const { return dir_.filePath(name); }
  QString put(const QString& name, const QByteArray& bytes) {
    writeFile(path(name), bytes);
    return path(name);
  }

  QTemporaryDir dir_;
};

struct FormatCase {
  const char* name;
  std::function<QByteArray(const QImage&)> encode;
  friend void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
};

const FormatCase kLosslessFormats[] = {
    {"Png", [](const QImage& i) { return encodeWithQt(i, "png"); }},
    {"Gif", [](const QImage& i) { return encodeGif(i); }},
    {"Ppm", [](const QImage& i) { return encodeWithQt(i, "ppm"); }},
    {"Tiff", [](const QImage& i) { return encodeWithQt(i, "tiff"); }},
    {"WebpLossless", [](const QImage& i) { return encodeWithQt(i, "webp", 100); }},
    {"IndexedPng",
     [](const QImage& i) {
       return encodeWithQt(i.convertToFormat(QImage::Format_Indexed8), "png");
     }},
};

class LosslessFormat : public RenderPictures, public testing::WithParamInterface<FormatCase> {};

// The same pixels give the same result file, byte for byte, whatever the format; the content
// decides, so a misleading name changes nothing.
TEST_P(LosslessFormat, GivesTheResultFileOfTheBmp) {
  const QImage picture = stripes();
  writeResultFile(buildResultFile(test::planesOf(picture)), path("in.bmp").toStdString());
  const QString input = put("picture.jpg", GetParam().encode(picture));
  for (const QString& in : {path("in.bmp"), input}) {
    const auto run = runRender({"--speed", "4", "--gray-gray", "9", in,
                                path(in == input ? "from-format.bmp" : "from-bmp.bmp")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
  }
  EXPECT_EQ(fileContents(path("from-format.bmp")).size(), 60054);
  EXPECT_EQ(fileContents(path("from-format.bmp")), fileContents(path("from-bmp.bmp")));
}

INSTANTIATE_TEST_SUITE_P(Formats, LosslessFormat, testing::ValuesIn(kLosslessFormats),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                           return std::string(info.param.name);
                         });

// A JPEG is lossy: the result is the model of the levels its decoder gives.
TEST_F(RenderPictures, AJpegRendersTheLevelsItDecodesTo) {
  const QString input = put("photo.jpg", encodeWithQt(stripes(), "jpeg", 90));
  const auto run = runRender({"--speed", "6", input, path("out.bmp")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const ColourPlanes decoded = test::planesOf(decodedFile(input));
  EXPECT_EQ(fileContents(path("out.bmp")),
            bytesOf(buildResultFile(test::perceivedPlanes(decoded, 6, 7, 8))));
}

// Every picture the program writes as PNG has exactly the pixels of its BMP.
TEST_F(RenderPictures, APngOutputHasThePixelsOfTheBmpOutput) {
  const QString input = put("in.png", encodeWithQt(stripes(), "png"));
  const QStringList settings = {"--speed", "3", "--black-gray", "4"};
  ASSERT_EQ(runRender(settings + QStringList{"--displayed", path("d.bmp"), "--source",
                                             path("s.bmp"), input, path("out.bmp")})
                .exitCode,
            0);
  ASSERT_EQ(runRender(settings + QStringList{"--displayed", path("d.png"), "--source",
                                             path("s.PNG"), input, path("out.png")})
                .exitCode,
            0);
  for (const auto& [bmp, png] : {std::pair{"out.bmp", "out.png"}, std::pair{"d.bmp", "d.png"},
                                 std::pair{"s.bmp", "s.PNG"}}) {
    SCOPED_TRACE(png);
    EXPECT_TRUE(fileContents(path(png)).startsWith("\x89PNG\r\n\x1a\n"));
    const QImage fromPng = decodedFile(path(png));
    ASSERT_EQ(fromPng.size(), QSize(200, 100));
    EXPECT_EQ(fromPng, decodedFile(path(bmp)));
  }
  // The source as the model uses it is the picture itself.
  EXPECT_EQ(decodedFile(path("s.PNG")), stripes());
}

TEST_F(RenderPictures, TransparencyIsComposedOverWhite) {
  QImage picture(200, 100, QImage::Format_ARGB32);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      picture.setPixel(x, y, x < 100 ? qRgba(10, 20, 30, 0) : qRgba(100, 0, 255, 128));
    }
  }
  const QString input = put("glass.png", encodeWithQt(picture, "png"));
  ASSERT_EQ(runRender({"--source", path("source.bmp"), input, path("out.bmp")}).exitCode, 0);
  const QImage source = decodedFile(path("source.bmp"));
  // Over white: (c * a + 255 * (255 - a)) / 255, rounded: (177, 127, 255) at alpha 128.
  EXPECT_EQ(source.pixel(10, 10), qRgb(255, 255, 255));
  EXPECT_EQ(source.pixel(150, 50), qRgb(177, 127, 255));
}

struct FitCase {
  const char* name;
  QImage picture;
  const char* fit;
  std::function<QRgb(const QImage& picture, int x, int y)> expected;
  friend void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }
};

// Worked out by hand from pictures of uniform 2 x 2 blocks, halved exactly.
std::vector<FitCase> fitCases() {
  return {
      // 800 x 200 covers as its middle 400 x 200 (columns 200..599), halved.
      {"CoverWide", blocks(800, 200, 2), "cover",
       [](const QImage& p, int x, int y) { return p.pixel(200 + 2 * x, 2 * y); }},
      // 400 x 800 covers as its middle 400 x 200 (rows 300..499), halved.
      {"CoverTall", blocks(400, 800, 2), "cover",
       [](const QImage& p, int x, int y) { return p.pixel(2 * x, 300 + 2 * y); }},
      // 100 x 200 is contained as 50 x 100, columns 75..124, on white.
      {"ContainTall", blocks(100, 200, 2), "contain",
       [](const QImage& p, int x, int y) {
         return x >= 75 && x < 125 ? p.pixel(2 * (x - 75), 2 * y) : qRgb(255, 255, 255);
       }},
      // 400 x 100 is contained as 200 x 50, rows 25..74, on white.
      {"ContainWide", blocks(400, 100, 2), "contain",
       [](const QImage& p, int x, int y) {
         return y >= 25 && y < 75 ? p.pixel(2 * x, 2 * (y - 25)) : qRgb(255, 255, 255);
       }},
  };
}

class FitTest : public RenderPictures, public testing::WithParamInterface<FitCase> {};

TEST_P(FitTest, TheSourceIsThePictureFittedAsWorkedOutByHand) {
  const FitCase& c = GetParam();
  const QString input = put("picture.png", encodeWithQt(c.picture, "png"));
  const auto run =
      runRender({"--fit", c.fit, "--source", path("source.png"), input, path("out.bmp")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.isEmpty()) << "no size notice with --fit: " << run.err.toStdString();
  const QImage source = decodedFile(path("source.png"));
  ASSERT_EQ(source.size(), QSize(200, 100));
  int wrong = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      wrong += source.pixel(x, y) != c.expected(c.picture, x, y);
    }
  }
  EXPECT_EQ(wrong, 0);
  // The perceived picture is the model of that source.
  EXPECT_EQ(fileContents(path("out.bmp")),
            bytesOf(buildResultFile(test::perceivedPlanes(test::planesOf(source), 5, 7, 8))));
}

INSTANTIATE_TEST_SUITE_P(Pictures, FitTest, testing::ValuesIn(fitCases()),
                         [](const testing::TestParamInfo<FitCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(RenderPictures, FittingAPictureOfTheModelsSizeChangesNothing) {
  const QString input = put("in.png", encodeWithQt(stripes(), "png"));
  ASSERT_EQ(runRender({input, path("plain.bmp")}).exitCode, 0);
  for (const char* fit : {"cover", "contain"}) {
    SCOPED_TRACE(fit);
    ASSERT_EQ(runRender({"--fit", fit, input, path("fitted.bmp")}).exitCode, 0);
    EXPECT_EQ(fileContents(path("fitted.bmp")), fileContents(path("plain.bmp")));
  }
}

TEST_F(RenderPictures, TheDefaultSaysOnceWhenItCropsOrPads) {
  const QString large = put("photo.png", encodeWithQt(blocks(640, 480, 2), "png"));
  const QString small = put("icon.png", encodeWithQt(blocks(100, 50, 2), "png"));
  const QString exact = put("exact.png", encodeWithQt(stripes(), "png"));
  struct Case {
    QStringList arguments;
    QByteArray notice;  // empty: none
  };
  const Case cases[] = {
      {{large, path("out.bmp")},
       "tftsim-render: " + large.toUtf8() +
           " is 640 x 480; the model uses its top-left 200 x 100 (see --fit and --size)\n"},
      {{small, path("out.bmp")},
       "tftsim-render: " + small.toUtf8() +
           " is 100 x 50; the model uses its top-left 200 x 100, white beyond its edges (see "
           "--fit and --size)\n"},
      {{"--sheet", path("sheet.png"), "--speed", "1-3", large},
       "tftsim-render: " + large.toUtf8() +
           " is 640 x 480; the model uses its top-left 200 x 100 (see --fit and --size)\n"},
      {{exact, path("out.bmp")}, ""},
      {{"--fit", "cover", large, path("out.bmp")}, ""},
      {{"--fit", "contain", small, path("out.bmp")}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const auto run = runRender(c.arguments);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, c.notice);
  }
}

// A GIF of the picture twice over: its one picture block, then a copy of it, before the trailer.
QByteArray twoFrameGif(const QImage& picture) {
  const QByteArray gif = encodeGif(picture);
  const auto flags = static_cast<unsigned char>(gif[10]);
  const int blocksStart = 13 + ((flags & 0x80) ? 3 << ((flags & 7) + 1) : 0);
  const QByteArray frame = gif.mid(blocksStart, gif.size() - 1 - blocksStart);
  return gif.left(gif.size() - 1) + frame + gif.right(1);
}

// An animated picture is taken by its first frame, and the run says so, once, as for its size.
TEST_F(RenderPictures, AnAnimatedPictureSaysThatItsFirstFrameIsUsed) {
  const QString still = put("still.gif", encodeGif(stripes()));
  const QString moving = put("moving.gif", twoFrameGif(stripes()));
  ASSERT_EQ(runRender({still, path("still.bmp")}).exitCode, 0);
  const auto run = runRender({moving, path("moving.bmp")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.err, "tftsim-render: " + moving.toUtf8() +
                         " is animated (2 frames); the model uses its first frame\n");
  EXPECT_EQ(fileContents(path("moving.bmp")), fileContents(path("still.bmp")));
}

// Standard input is read like a file, and named so in the messages.
TEST_F(RenderPictures, ADashReadsStandardInput) {
  const QByteArray png = encodeWithQt(blocks(300, 100, 2), "png");
  const QString input = put("in.png", png);
  ASSERT_EQ(runRender({input, path("from-file.bmp")}).exitCode, 0);
  const auto run = runRender({"-", path("from-stdin.bmp")}, png);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(fileContents(path("from-stdin.bmp")), fileContents(path("from-file.bmp")));
  EXPECT_EQ(run.err,
            "tftsim-render: standard input is 300 x 100; the model uses its top-left 200 x 100 "
            "(see --fit and --size)\n");

  const auto broken = runRender({"-", path("out.bmp")}, png.left(png.size() / 2));
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_TRUE(
      broken.err.startsWith("tftsim-render: cannot read standard input: PNG image cannot "
                            "be read: "))
      << broken.err.toStdString();
}

TEST_F(RenderPictures, DamagedPicturesGiveOneLineNamingTheFile) {
  const QByteArray png = encodeWithQt(stripes(), "png");
  const QByteArray jpeg = encodeWithQt(stripes(), "jpeg");
  struct Case {
    QString input;
    QByteArray message;
  };
  const Case cases[] = {
      {put("cut.png", png.left(png.size() / 2)), "PNG image cannot be read: "},
      {put("cut.jpg", jpeg.left(jpeg.size() / 2)), "JPEG image is truncated"},
      {put("cut.gif", encodeGif(stripes()).left(100)), "GIF image is truncated"},
      {put("notes.txt", "Notes, not a picture.\n"),
       "Bitmap image is not valid, nor a picture of any other format read here"},
      {put("huge.png", test::pngHeaderOnly(40000, 40000, 8, 2)),
       "PNG image is too large (40000 x 40000 pixels)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.toStdString());
    const auto run = runRender({c.input, path("out.bmp")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.err.startsWith("tftsim-render: cannot read " + c.input.toUtf8() + ": " + c.message))
        << run.err.toStdString();
    EXPECT_EQ(run.err.count('\n'), 1) << "one line, nothing from the decoders";
    EXPECT_FALSE(QFile::exists(path("out.bmp")));
  }
}

// Names decide the format of what is written; any other ending is a usage error found before
// anything is read or written.
TEST_F(RenderPictures, OutputNamesMustSayTheirFormat) {
  const QString input = put("in.png", encodeWithQt(stripes(), "png"));
  struct Case {
    QStringList arguments;
    const char* message;
  };
  const Case cases[] = {
      {{input, path("out.jpg")}, "OUTPUT must end in .bmp or .png, not '"},
      {{input, path("out")}, "OUTPUT must end in .bmp or .png, not '"},
      {{"--displayed", "-", input, path("out.bmp")},
       "--displayed must end in .bmp or .png, not '-'"},
      {{"--displayed", path("d.tif"), input, path("out.bmp")},
       "--displayed must end in .bmp or .png, not '"},
      {{"--source", path("s.bmpx"), input, path("out.bmp")},
       "--source must end in .bmp or .png, not '"},
      {{"--sheet", path("sheet.bmp"), input}, "--sheet must end in .png, not '"},
      // Found before the input is even opened.
      {{path("missing.png"), path("out.gif")}, "OUTPUT must end in .bmp or .png, not '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const auto run = runRender(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith(QByteArray("tftsim-render: ") + c.message))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Usage: tftsim-render"));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 1) << "nothing written";
  }
}

// OUTPUT "-" is standard output, which takes the result file as a pipe does; the other files of
// the run are written as ever.
TEST_F(RenderPictures, ADashOutputIsStandardOutput) {
  const QString input = put("in.png", encodeWithQt(stripes(), "png"));
  ASSERT_EQ(runRender({input, path("out.bmp")}).exitCode, 0);
  const auto run = runRender({"--displayed", path("displayed.png"), input, "-"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, fileContents(path("out.bmp")));
  EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
  EXPECT_TRUE(QFile::exists(path("displayed.png")));
}

TEST_F(RenderPictures, EndingsAreMatchedInAnyCase) {
  const QString input = put("in.png", encodeWithQt(stripes(), "png"));
  ASSERT_EQ(runRender({input, path("OUT.BMP")}).exitCode, 0);
  ASSERT_EQ(runRender({input, path("out.Png")}).exitCode, 0);
  EXPECT_EQ(fileContents(path("OUT.BMP")).size(), 60054);
  EXPECT_TRUE(fileContents(path("out.Png")).startsWith("\x89PNG"));
}

// A pipe or a device has no ending to say a format: it takes the result file, as before.
TEST_F(RenderPictures, ADeviceTakesTheResultFile) {
  const QString input = put("in.png", encodeWithQt(stripes(), "png"));
  ASSERT_EQ(runRender({input, path("out.bmp")}).exitCode, 0);
  const auto run = runRender({input, "/dev/stdout"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, fileContents(path("out.bmp")));

  // Standard output sent to a file, as a shell's redirection does.
  QProcess toFile;
  toFile.setStandardOutputFile(path("redirected.bin"));
  toFile.start(TFTSIM_RENDER_PATH, {input, "/dev/stdout"});
  ASSERT_TRUE(toFile.waitForFinished(30000));
  EXPECT_EQ(toFile.exitCode(), 0) << toFile.readAllStandardError().toStdString();
  EXPECT_EQ(fileContents(path("redirected.bin")), fileContents(path("out.bmp")));
}

// One output that cannot be written: the others of the run are taken back, a file there before
// keeps its content, and the message names the one that failed.
TEST_F(RenderPictures, OneUnwritableOutputWritesNone) {
  const QString input = put("in.png", encodeWithQt(stripes(), "png"));
  writeFile(path("out.bmp"), "the earlier result");
  ASSERT_TRUE(QDir(dir_.path()).mkdir("taken.png"));  // a folder where a file would go
  const auto run = runRender({"--displayed", path("displayed.png"), "--table", path("table.bin"),
                              "--source", path("taken.png"), input, path("out.bmp")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "tftsim-render: cannot write " + path("taken.png").toUtf8() +
                         ": File access denied: it is a folder\n");
  EXPECT_EQ(fileContents(path("out.bmp")), "the earlier result");
  EXPECT_FALSE(QFile::exists(path("displayed.png")));
  EXPECT_FALSE(QFile::exists(path("table.bin")));
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
      << "no temporary left";
}

}  // namespace
}  // namespace tftsim
