/*
 * Tests the reader for common PNGs against Qt's reader as the oracle. decodeCommonPng must either
 * match Qt's image exactly, format and metadata included, or return nothing so the file is left to
 * Qt. commonPngLayout and decodeCommonPngInto fill plane storage directly, and that storage must
 * equal planes read from Qt's picture. Files are either encoded with Qt, encoded with the fast
 * writer, or assembled here byte by byte through HandMade, stream, header and withData, which
 * control filters, colour type, chunking and extra chunks. Cases fall into three groups: common
 * files, files left to Qt on purpose, and damaged files that must fail with decodePicture's
 * message.
 */
#include "pictures/png_reader.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pictures/opaque_picture.h"
#include "pictures/picture_errors.h"
#include "pictures/picture_reader.h"
#include "pictures/planes_transfer.h"
#include "pictures/png_encoding.h"
#include "pictures/source_picture.h"
#include "support/picture_files.h"

namespace tftsim {
namespace {

using test::encodeWithQt;
using test::pngChunk;

// Levels that change from pixel to pixel and channel to channel, alpha among them from 0 to 255,
// so that a shifted row, a swapped channel or a wrong predictor shows.
std::uint8_t level(int x, int y, int channel) {
  // XOR-ing two differently weighted sums gives levels that change irregularly along rows, columns
  // and channels, so no two neighbours predict each other trivially.
  return static_cast<std::uint8_t>((x * 37 + y * 101 + channel * 59) ^ (x * y * 7 + channel));
}

QImage picture(int width, int height, QImage::Format format) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.setPixel(x, y, qRgba(level(x, y, 0), level(x, y, 1), level(x, y, 2), level(x, y, 3)));
    }
  }
  return image.convertToFormat(format);
}

std::uint8_t predictor(int filter, int left, int up, int upLeft) {
  // The PNG filter predictors, with 0 for None (also used for any unknown filter number), 1 Sub
  // (left), 2 Up, 3 Average rounded down, and 4 Paeth.
  switch (filter) {
    case 1:
      return static_cast<std::uint8_t>(left);
    case 2:
      return static_cast<std::uint8_t>(up);
    case 3:
      return static_cast<std::uint8_t>((left + up) / 2);
    case 4: {
      const int p = left + up - upLeft;
      const int a = std::abs(p - left);
      const int b = std::abs(p - up);
      const int c = std::abs(p - upLeft);
      // Paeth breaks ties toward left, then up. For example left 10, up 20, upLeft 15 gives p =
      // 15, distances 5, 5 and 0, so upLeft wins.
      return static_cast<std::uint8_t>(a <= b && a <= c ? left : b <= c ? up : upLeft);
    }
    default:
      return 0;
  }
}

// A PNG written here, as the format defines it: row y filtered with filters[y % size], the
// stream stored in blocks, its data in IDAT chunks of chunkBytes; `before` goes ahead of them.
struct HandMade {
  int width = 7;
  int height = 10;
  int colourType = 2;
  // Ten rows with this cycle use each of the five filters twice, in forward and reverse order, so
  // each filter follows a row of every kind.
  std::vector<int> filters = {0, 1, 2, 3, 4, 4, 3, 2, 1, 0};
  // 64 KiB chunks put the whole stream of a default picture in one IDAT chunk; the cases lower
  // this to split the stream.
  qsizetype chunkBytes = 1 << 16;
  QByteArray before;
  int interlace = 0;
};

HandMade made(const std::function<void(HandMade&)>& change) {
  HandMade png;
  change(png);
  return png;
}

int channelsOf(int colourType) {
  // Bytes per pixel at 8 bits a sample, from the PNG colour type: 0 grey, 4 grey with alpha, 6
  // RGBA; anything else is counted as RGB (type 2).
  switch (colourType) {
    case 0:
      return 1;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 3;
  }
}

QByteArray stream(const HandMade& png) {
  const int bpp = channelsOf(png.colourType);
  const qsizetype rowBytes = qsizetype{png.width} * bpp;
  const auto raw = [&](int y, qsizetype i) -> int {
    // Bytes left of the row start or above the first row count as zero, as the PNG filters
    // require.
    return y < 0 || i < 0 ? 0 : level(static_cast<int>(i / bpp), y, static_cast<int>(i % bpp));
  };
  QByteArray rows;
  for (int y = 0; y < png.height; ++y) {
    const int filter = png.filters[static_cast<std::size_t>(y) % png.filters.size()];
    // Each row is its filter byte followed by rowBytes filtered bytes; for the default 7-wide RGB
    // picture that is 1 + 21 bytes.
    rows.append(static_cast<char>(filter));
    for (qsizetype i = 0; i < rowBytes; ++i) {
      rows.append(static_cast<char>(
          raw(y, i) - predictor(filter, raw(y, i - bpp), raw(y - 1, i), raw(y - 1, i - bpp))));
    }
  }
  return test::storedZlib(rows);
}

QByteArray header(const HandMade& png) {
  QByteArray ihdr;
  for (const int side : {png.width, png.height}) {
    // Width and height go in as big-endian 4-byte values.
    for (int shift = 24; shift >= 0; shift -= 8) ihdr.append(static_cast<char>(side >> shift));
  }
  // After the sizes come the bit depth of 8, the colour type, compression and filter method both
  // 0, and the interlace method.
  ihdr.append(static_cast<char>(8));
  ihdr.append(static_cast<char>(png.colourType));
  ihdr.append(2, '\0');
  ihdr.append(static_cast<char>(png.interlace));
  // `before` is placed between the header and the data, where the extra chunks of the cases go.
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + png.before;
}

QByteArray withData(const HandMade& png, const QByteArray& data) {
  QByteArray file = header(png);
  // Splits the stream into IDAT chunks of chunkBytes bytes; the last one takes whatever remains.
  for (qsizetype at = 0; at < data.size(); at += png.chunkBytes) {
    file += pngChunk("IDAT", data.mid(at, png.chunkBytes));
  }
  return file + pngChunk("IEND", {});
}

QByteArray handMade(const HandMade& png) { return withData(png, stream(png)); }

QByteArray density(std::uint32_t x, std::uint32_t y, char unit) {
  QByteArray content;
  for (const std::uint32_t value : {x, y}) {
    for (int shift = 24; shift >= 0; shift -= 8) content.append(static_cast<char>(value >> shift));
  }
  content.append(unit);
  // A pHYs chunk holds pixels per unit on x and y, then a unit byte where 1 means the metre; 3779
  // per metre is about 96 per inch.
  return pngChunk("pHYs", content);
}

// Chunk `type`'s content starts this far into the file.
qsizetype contentOf(const QByteArray& file, const char* type) { return file.indexOf(type) + 4; }

// Takes the file by value and flips one bit of a single byte, so that chunk's stored CRC no longer
// matches.
QByteArray flipped(QByteArray file, qsizetype at) {
  file[at] = static_cast<char>(file[at] ^ 0x10);
  return file;
}

QByteArray fromVector(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

struct PngCase {
  const char* name;
  std::function<QByteArray()> file;
  friend void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }
};

// Gives each instantiated test the case's name.
std::string caseName(const testing::TestParamInfo<PngCase>& info) { return info.param.name; }

// The oracle: Qt's reader on the same bytes, the levels taken as every picture's are.
QImage asQtReadsIt(const QByteArray& file) { return opaquePicture(QImage::fromData(file, "PNG")); }

const PngCase kCommon[] = {
    {"QtRgb", [] { return encodeWithQt(picture(37, 23, QImage::Format_RGB32), "png"); }},
    {"QtGray", [] { return encodeWithQt(picture(37, 23, QImage::Format_Grayscale8), "png"); }},
    {"QtRgba", [] { return encodeWithQt(picture(37, 23, QImage::Format_ARGB32), "png"); }},
    {"QtOnePixel", [] { return encodeWithQt(picture(1, 1, QImage::Format_RGB32), "png"); }},
    {"QtLarge", [] { return encodeWithQt(picture(640, 480, QImage::Format_RGB32), "png"); }},
    {"FastWriter",
     [] {
       return fromVector(encodePng(picture(301, 17, QImage::Format_RGB32), PngCompression::Fast));
     }},
    // Every row Sub: the rows unfilter apart, on several threads.
    {"FastWriterLarge",
     [] {
       return fromVector(encodePng(picture(700, 400, QImage::Format_RGB32), PngCompression::Fast));
     }},
    {"EachFilterGray", [] { return handMade(made([](HandMade& p) { p.colourType = 0; })); }},
    {"EachFilterGrayAlpha", [] { return handMade(made([](HandMade& p) { p.colourType = 4; })); }},
    {"EachFilterRgb", [] { return handMade(made([](HandMade& p) { p.colourType = 2; })); }},
    {"EachFilterRgba", [] { return handMade(made([](HandMade& p) { p.colourType = 6; })); }},
    {"EachFilterOnOnePixelRows",
     [] {
       return handMade(made([](HandMade& p) {
         p.width = 1;
         p.colourType = 6;
       }));
     }},
    {"OnePixel",
     [] {
       return handMade(made([](HandMade& p) {
         p.width = 1;
         p.height = 1;
         p.filters = {4};
       }));
     }},
    {"DataInChunksOfSevenBytes",
     [] {
       return handMade(made([](HandMade& p) {
         p.colourType = 6;
         p.chunkBytes = 7;
       }));
     }},
    {"DataInChunksOfOneByte", [] { return handMade(made([](HandMade& p) { p.chunkBytes = 1; })); }},
    {"DensityOfGray",
     [] {
       return handMade(made([](HandMade& p) {
         p.colourType = 0;
         p.before = density(3779, 100, 1);
       }));
     }},
    {"DensityOfRgba",
     [] {
       return handMade(made([](HandMade& p) {
         p.colourType = 6;
         p.before = density(3779, 100, 1);
       }));
     }},
    {"SmallWindow",
     [] {
       QByteArray data = stream(HandMade{});
       // The zlib header's check bits make CMF * 256 + FLG a multiple of 31. With CMF 0x28, 10240
       // % 31 = 10, so FLG is 21.
       data[0] = 0x28;  // a 1 KiB window
       data[1] = static_cast<char>(31 - (0x28 * 256) % 31);
       return withData(HandMade{}, data);
     }},
    {"LargeEachFilter",
     [] {
       return handMade(made([](HandMade& p) {
         p.width = 641;
         p.height = 480;
         p.colourType = 6;
       }));
     }},
};

class CommonPngTest : public testing::TestWithParam<PngCase> {};

TEST_P(CommonPngTest, ReadsAsQtReadsIt) {
  const QByteArray file = GetParam().file();
  // An image that Qt cannot read would make the comparison meaningless, hence the assertion below.
  const QImage expected = asQtReadsIt(file);
  ASSERT_FALSE(expected.isNull());
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    // An empty optional means the reader declined the file and left it to Qt's reader, which a
    // common file must not cause.
    const std::optional<QImage> read = decodeCommonPng(file, threads);
    ASSERT_TRUE(read) << "left to Qt's reader";
    EXPECT_EQ(read->format(), expected.format());
    EXPECT_TRUE(*read == expected) << "other pixels";
    EXPECT_EQ(read->dotsPerMeterX(), expected.dotsPerMeterX());
    EXPECT_EQ(read->dotsPerMeterY(), expected.dotsPerMeterY());
    EXPECT_EQ(read->colorSpace(), expected.colorSpace());
    EXPECT_EQ(read->textKeys(), expected.textKeys());
  }
  // The full decodePicture path must also give Qt's pixels, name the format, and add no warnings.
  const DecodedPicture decoded = decodePicture(file);
  EXPECT_TRUE(decoded.image == expected);
  EXPECT_EQ(decoded.format, "PNG");
  EXPECT_TRUE(decoded.warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, CommonPngTest, testing::ValuesIn(kCommon), caseName);

class CommonPngPlanesTest : public testing::TestWithParam<PngCase> {};

// The planes straight from the file's rows hold what the planes of Qt's picture hold: at the
// picture's size, and its top-left in planes narrower and shorter, or wider and taller.
TEST_P(CommonPngPlanesTest, HoldTheLevelsOfQtsPicture) {
  const QByteArray file = GetParam().file();
  const QImage expected = asQtReadsIt(file);
  // The layout parsed from the file is reused for every plane size and thread count below.
  const std::optional<CommonPngLayout> layout = commonPngLayout(file);
  ASSERT_TRUE(layout);
  QTemporaryDir folder;
  const QString name = folder.filePath("in.png");
  QFile out(name);
  // readSourcePicture takes a path, so the bytes are first written into a temporary folder that is
  // removed when the test ends.
  ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
  out.close();
  const int width = expected.width();
  const int height = expected.height();
  for (const PlaneSize size :
       {PlaneSize{width, height}, PlaneSize{std::max(1, width - 3), std::max(1, height - 70)},
        PlaneSize{width + 5, height + 7}}) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    PicturePlanes fromPicture(size);
    readPlanes(expected, fromPicture);
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(threads);
      PicturePlanes planes(size);
      ASSERT_TRUE(decodeCommonPngInto(*layout, planes, threads));
      EXPECT_TRUE(planes == fromPicture);
    }
    // Reading from the file with a top-left fit must report the picture's own size and fill the
    // same planes.
    const SourcePicture source =
        readSourcePicture(QFile::encodeName(name).toStdString(), PictureFit::TopLeft, {size});
    EXPECT_EQ(source.size, expected.size());
    EXPECT_TRUE(source.planes == fromPicture);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, CommonPngPlanesTest, testing::ValuesIn(kCommon), caseName);

QByteArray rowsOf(int height) {
  // A stream of the default 7-wide picture with `height` rows; withData still writes the header's
  // 10 rows, so 9 or 11 rows disagree with it.
  HandMade png;
  png.height = height;
  return stream(png);
}

QImage withSrgb(QImage image) {
  image.setColorSpace(QColorSpace::SRgb);
  return image;
}

// The fast writer's file of a picture whose rows are all alike, so that its stream takes each row
// from the one above, 1501 bytes back, with the stream's header saying its window is 1 KiB.
QByteArray windowTooSmall() {
  // Scaling a one-row picture to 8 rows repeats the row, so the fast writer can refer each row
  // back to the one above.
  const QImage rows = picture(500, 1, QImage::Format_RGB32).scaled(500, 8);
  const QByteArray file = fromVector(encodePng(rows, PngCompression::Fast));
  // Points at the IDAT chunk's length field, four bytes before its type.
  const qsizetype start = file.indexOf("IDAT") - 4;
  const auto length = static_cast<qsizetype>(qFromBigEndian<quint32>(file.constData() + start));
  QByteArray data = file.mid(start + 8, length);
  data[0] = 0x28;
  data[1] = static_cast<char>(31 - (0x28 * 256) % 31);
  // The IDAT chunk is rebuilt with the altered zlib header, and the bytes before and after it are
  // kept unchanged.
  return file.left(start) + pngChunk("IDAT", data) + file.mid(start + 12 + length);
}

// PNGs whose reading depends on more than this reader knows: Qt's reader takes them as before.
const PngCase kLeftToQt[] = {
    {"Palette", [] { return encodeWithQt(picture(37, 23, QImage::Format_Indexed8), "png"); }},
    {"SixteenBits", [] { return encodeWithQt(picture(37, 23, QImage::Format_RGBA64), "png"); }},
    {"ColourSpace",
     [] { return encodeWithQt(withSrgb(picture(9, 5, QImage::Format_RGB32)), "png"); }},
    // One pixel, which the first of the seven passes holds alone.
    {"Interlaced",
     [] {
       return handMade(made([](HandMade& p) {
         p.width = 1;
         p.height = 1;
         p.interlace = 1;
       }));
     }},
    {"Transparency",
     [] {
       // A 6-byte tRNS marks one RGB colour as transparent, 16 bits per sample.
       return handMade(made([](HandMade& p) { p.before = pngChunk("tRNS", QByteArray(6, '\0')); }));
     }},
    {"Gamma",
     [] {
       return handMade(
           made([](HandMade& p) { p.before = pngChunk("gAMA", QByteArray("\0\0\xb1\x8f", 4)); }));
     }},
    {"Text",
     [] {
       return handMade(
           made([](HandMade& p) { p.before = pngChunk("tEXt", QByteArray("Title\0A", 7)); }));
     }},
    {"DensityOfNoUnit",
     [] { return handMade(made([](HandMade& p) { p.before = density(3, 4, 0); })); }},
    // libpng warns of the rows beyond the picture's; Qt's reader shows the picture.
    {"MoreRowsThanTheHeaderSays", [] { return withData(HandMade{}, rowsOf(11)); }},
    // zlib takes a distance beyond the window its header gives while the bytes are at hand.
    {"DistanceBeyondTheWindow", windowTooSmall},
    {"BytesAfterTheEnd", [] { return handMade(HandMade{}) + "trailing"; }},
};

class LeftToQtTest : public testing::TestWithParam<PngCase> {};

TEST_P(LeftToQtTest, ReadsAsBefore) {
  const QByteArray file = GetParam().file();
  // The reader must decline each of these files, and decodePicture must still give Qt's result.
  EXPECT_FALSE(decodeCommonPng(file, 4));
  const QImage expected = asQtReadsIt(file);
  ASSERT_FALSE(expected.isNull());
  EXPECT_TRUE(decodePicture(file).image == expected);
}

INSTANTIATE_TEST_SUITE_P(Files, LeftToQtTest, testing::ValuesIn(kLeftToQt), caseName);

struct DamagedPngCase {
  const char* name;
  std::function<QByteArray()> file;
  // Only the start of the message is compared, because the rest comes from the underlying reader.
  const char* message;  // the start of decodePicture's
  friend void PrintTo(const DamagedPngCase& c, std::ostream* os) { *os << c.name; }
};

const DamagedPngCase kDamaged[] = {
    {"CrcOfTheHeader",
     [] { return flipped(handMade(HandMade{}), contentOf(handMade(HandMade{}), "IHDR") + 2); },
     "PNG image cannot be read: "},
    {"CrcOfTheData",
     [] { return flipped(handMade(HandMade{}), contentOf(handMade(HandMade{}), "IDAT") + 20); },
     "PNG image cannot be read: "},
    {"StreamCutShort",
     [] {
       const QByteArray data = stream(HandMade{});
       // Drops the last 30 bytes of the stream, which cuts into the final row and the checksum.
       return withData(HandMade{}, data.left(data.size() - 30));
     },
     "PNG image cannot be read: "},
    {"FewerRowsThanTheHeaderSays", [] { return withData(HandMade{}, rowsOf(9)); },
     "PNG image cannot be read: "},
    {"FilterOfNoType",
     [] {
       QByteArray rows(1 + 7 * 3, '\0');
       // Filter types end at 4, so the filter byte 5 names no filter.
       rows[0] = 5;
       return withData(made([](HandMade& p) { p.height = 1; }), test::storedZlib(rows));
     },
     "PNG image cannot be read: "},
    {"WrongAdler",
     [] {
       QByteArray data = stream(HandMade{});
       // The last byte of a zlib stream belongs to its Adler-32 checksum of the uncompressed rows.
       data[data.size() - 1] = static_cast<char>(data[data.size() - 1] ^ 1);
       return withData(HandMade{}, data);
     },
     "PNG image cannot be read: "},
    {"ChunkLongerThanTheFile",
     [] {
       QByteArray file = handMade(HandMade{});
       // Content minus 6 is the third byte of the IDAT length field, so the length grows by 0x7f00
       // bytes, well beyond the end of the file.
       file[contentOf(file, "IDAT") - 6] = 0x7f;
       return file;
     },
     "PNG image cannot be read: "},
    {"FileCutInTheData", [] { return handMade(HandMade{}).left(70); },
     "PNG image cannot be read: "},
    {"NoEnd", [] { return handMade(HandMade{}).chopped(12); }, "PNG image cannot be read: "},
};

class DamagedPngTest : public testing::TestWithParam<DamagedPngCase> {};

TEST_P(DamagedPngTest, IsLeftToQtsReaderAndItsMessage) {
  const QByteArray file = GetParam().file();
  EXPECT_FALSE(decodeCommonPng(file, 4));
  // Some damage, such as a bad CRC in the data, still leaves a layout that parses, so the planes
  // path must reject these files on its own.
  if (const std::optional<CommonPngLayout> layout = commonPngLayout(file)) {
    PicturePlanes planes(PlaneSize{layout->width, layout->height});
    EXPECT_FALSE(decodeCommonPngInto(*layout, planes, 4));
  }
  try {
    // Any exception other than InvalidPictureError escapes this catch and fails the test.
    const DecodedPicture decoded = decodePicture(file);
    ADD_FAILURE() << "decoded, with " << decoded.warnings.size() << " warnings";
  } catch (const InvalidPictureError& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with(GetParam().message)) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedPngTest, testing::ValuesIn(kDamaged),
                         [](const testing::TestParamInfo<DamagedPngCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tftsim
