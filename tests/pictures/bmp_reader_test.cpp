/*
 * Checks the BMP reading path. readBmpData collects one picture's bytes from a descriptor and
 * stops where the headers say the picture ends. decodeBmp turns bytes into an RGB32 QImage or
 * throws InvalidPictureError with a fixed message. readBmpFile and readRegularBmpFile open files
 * by name. Helper-encoded variants of header size, depth and compression must decode back to the
 * same small "F", and each damaged file must raise the same message whether decoded directly, read
 * from a file or read from a pipe.
 */
#include "pictures/bmp_reader.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <optional>

#include "pictures/picture_errors.h"
#include "test_picture.h"

namespace tftsim {
namespace {

using test::BmpVariant;
using test::encodeBmp;
using test::put16;
using test::put32;
using test::smallF;

// What readBmpData takes of the data from a regular file, or from a pipe that ends after it.
QByteArray readThrough(const QByteArray& data, bool pipe) {
  // ends[0] reads and ends[1] writes. For a file both are descriptors of one unlinked temporary
  // file, and the size is passed on. For a pipe no size is given, so the reader must find the end
  // from the headers.
  int ends[2] = {-1, -1};
  std::optional<std::int64_t> fileSize;
  if (pipe) {
    EXPECT_EQ(::pipe(ends), 0);
  } else {
    char name[] = "/tmp/tftsim-bmp-XXXXXX";
    ends[0] = mkstemp(name);
    // Unlinking at once leaves nothing on disk; the open descriptors keep the file alive.
    unlink(name);
    // dup shares the file offset with ends[0], which is why the offset is rewound after writing.
    ends[1] = dup(ends[0]);
    fileSize = data.size();
  }
  EXPECT_EQ(::write(ends[1], data.constData(), static_cast<std::size_t>(data.size())), data.size());
  // Closing the write end gives a pipe reader end-of-file after the data, so a short file fails
  // instead of blocking.
  close(ends[1]);
  if (!pipe) lseek(ends[0], 0, SEEK_SET);
  QByteArray read = readBmpData(ends[0], fileSize);
  close(ends[0]);
  return read;
}

// Variants that a user's tools write, each decoded back to the same "F".
class BmpVariantTest : public testing::TestWithParam<BmpVariant> {};

// At 16 bits a level keeps its top 5 bits; how the decoder fills the low 3 is its own choice.
Rgb atDepth(Rgb c, int bitsPerPixel) {
  // A right shift by 3 keeps only the 5 bits a 16-bit pixel stores. For example, 200 and 207 both
  // become 25, whatever the decoder fills in below.
  if (bitsPerPixel != 16) {
    return c;
  }
  return {static_cast<Level>(c.red >> 3), static_cast<Level>(c.green >> 3),
          static_cast<Level>(c.blue >> 3)};
}

TEST_P(BmpVariantTest, ReadFromAFileOrAPipeItIsTheWholePicture) {
  const QByteArray file = encodeBmp(smallF(), GetParam());
  // Both routes must return exactly the file's bytes, none missing and none extra.
  EXPECT_EQ(readThrough(file, false), file);
  EXPECT_EQ(readThrough(file, true), file);
}

TEST_P(BmpVariantTest, DecodesTheSamePicture) {
  const test::TestPicture f = smallF();
  const QImage image = decodeBmp(encodeBmp(f, GetParam()));
  ASSERT_FALSE(image.isNull());
  // The decoder's output format is RGB32 whatever the file's depth.
  EXPECT_EQ(image.format(), QImage::Format_RGB32);
  const test::TestPicture got = test::pictureOf(image);
  ASSERT_EQ(got.width, f.width);
  ASSERT_EQ(got.height, f.height);
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      ASSERT_EQ(atDepth(got.at(x, y), GetParam().bitsPerPixel),
                atDepth(f.at(x, y), GetParam().bitsPerPixel))
          << x << "," << y;
    }
  }
}

// The fields are name, header size, bits per pixel, compression and an optional top-down flag.
// Header sizes 12, 16 and 64 are the core and OS/2 forms and 40 to 124 the Windows info headers.
// Compression 1 and 2 are run-length for 8 and 4 bits, and 3 is bit fields.
INSTANTIATE_TEST_SUITE_P(
    Variants, BmpVariantTest,
    testing::Values(
        BmpVariant{"Mono", 40, 1, 0}, BmpVariant{"MonoCore", 12, 1, 0},
        BmpVariant{"Four", 40, 4, 0}, BmpVariant{"FourRle", 40, 4, 2},
        BmpVariant{"Eight", 40, 8, 0}, BmpVariant{"EightCore", 12, 8, 0},
        BmpVariant{"EightOs2", 64, 8, 0}, BmpVariant{"EightShortOs2", 16, 8, 0},
        BmpVariant{"EightRle", 40, 8, 1}, BmpVariant{"EightRleOs2", 64, 8, 1},
        BmpVariant{"Sixteen", 40, 16, 0}, BmpVariant{"SixteenFields", 40, 16, 3},
        BmpVariant{"TwentyFour", 40, 24, 0}, BmpVariant{"TwentyFourTopDown", 40, 24, 0, true},
        BmpVariant{"TwentyFourCore", 12, 24, 0}, BmpVariant{"TwentyFourShortOs2", 16, 24, 0},
        BmpVariant{"TwentyFourV4", 108, 24, 0}, BmpVariant{"TwentyFourV5", 124, 24, 0},
        BmpVariant{"ThirtyTwo", 40, 32, 0}, BmpVariant{"ThirtyTwoFields", 40, 32, 3},
        BmpVariant{"ThirtyTwoV2Fields", 52, 32, 3}, BmpVariant{"ThirtyTwoV3Fields", 56, 32, 3},
        BmpVariant{"SixteenV3Fields", 56, 16, 3}, BmpVariant{"ThirtyTwoV4Fields", 108, 32, 3},
        BmpVariant{"ThirtyTwoV5Fields", 124, 32, 3},
        BmpVariant{"ThirtyTwoV5TopDown", 124, 32, 3, true}, BmpVariant{"EightV2", 52, 8, 0}),
    [](const testing::TestParamInfo<BmpVariant>& info) { return info.param.name; });

// What Qt's own writer makes of an image of each kind.
TEST(DecodeBmp, ReadsWhatQtWrites) {
  const test::TestPicture f = smallF();
  const QImage rgb = test::imageOf(f);
  // More than 16 colours in the table make Qt write 8 bits a pixel, fewer 4 bits.
  QImage eightBits(f.width, f.height, QImage::Format_Indexed8);
  // There are 32 entries, all grey except 5 for paper and 30 for ink, so more than 16 colours push
  // the writer to 8 bits.
  QList<QRgb> table(32, qRgb(7, 7, 7));
  table[5] = qRgb(test::kPaper.red, test::kPaper.green, test::kPaper.blue);
  table[30] = qRgb(test::kInk.red, test::kInk.green, test::kInk.blue);
  eightBits.setColorTable(table);
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      eightBits.setPixel(x, y, f.at(x, y) == test::kInk ? 30 : 5);
    }
  }
  // The true-colour image, Qt's one-bit and 8-bit conversions, and the hand-built 32-colour table.
  for (const QImage& image : {rgb, rgb.convertToFormat(QImage::Format_Mono),
                              rgb.convertToFormat(QImage::Format_Indexed8), eightBits}) {
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "bmp").write(image));
    // Qt's conversion to one bit leaves black and white; the others keep the F's colours.
    EXPECT_EQ(test::pictureOf(decodeBmp(file)).pixels, test::pictureOf(image).pixels)
        << image.format();
  }
}

// Empty input yields a null image rather than an error.
TEST(DecodeBmp, EmptyDataIsAPictureWithoutPixels) { EXPECT_TRUE(decodeBmp(QByteArray()).isNull()); }

// Pixels that a run-length stream skips or never reaches take colour 0 of the table, never
// whatever the memory held.
TEST(DecodeBmp, RunLengthGapsTakeTheFirstColour) {
  const test::TestPicture f = smallF();
  for (std::uint32_t compression : {1u, 2u}) {
    // Run-length compression 1 goes with 8 bits a pixel and 2 with 4 bits.
    QByteArray file = encodeBmp(f, {"", 40, compression == 1 ? 8 : 4, compression});
    // Offset 10 of the file header holds where the pixel data starts; everything after it is
    // replaced by the stream.
    const int dataStart = static_cast<int>(test::read32(file, 10));
    // Bottom row: a delta of 3 columns and 1 row, then 2 pixels of colour 1 and the end.
    QByteArray stream("\x00\x02\x03\x01\x02\x01\x00\x01", 8);
    if (compression == 2) {
      // In a 4-bit run the byte holds two alternating indices, so 0x11 makes both pixels colour 1.
      stream[5] = '\x11';  // both nibbles
    }
    file = file.left(dataStart) + stream;
    // Fresh allocations then hold 0x5A, not zeros that would pass for colour 0.
    mallopt(M_PERTURB, 0xA5);
    const QImage image = decodeBmp(file);
    // Resetting the setting keeps later allocations in the test program unaffected.
    mallopt(M_PERTURB, 0);
    const test::TestPicture got = test::pictureOf(image);
    const Rgb colour0 = f.at(0, 0);  // the paper comes first
    const Rgb colour1 = f.at(1, 1);
    for (int y = 0; y < f.height; ++y) {
      for (int x = 0; x < f.width; ++x) {
        // Rows are stored bottom-up, so the delta's one row up from the bottom lands on row height
        // − 2 counted from the top.
        const bool run = y == f.height - 2 && (x == 3 || x == 4);
        ASSERT_EQ(got.at(x, y), run ? colour1 : colour0) << compression << ": " << x << "," << y;
      }
    }
  }
}

struct BadFile {
  const char* name;
  std::function<QByteArray()> make;
  const char* message;
};

// Starts from a plain 40-byte-header, 24-bit file and applies one damaging change.
QByteArray fileWith(const std::function<void(QByteArray&)>& change) {
  QByteArray file = encodeBmp(smallF(), {"", 40, 24, 0});
  change(file);
  return file;
}

// Width and height of 100000 at offsets 18 and 22, with the file cut to its 54 header bytes. The
// size must be rejected before any pixel data is needed.
QByteArray absurdHeader() {
  return fileWith([](QByteArray& f) {
    put32(f, 18, 100000);
    put32(f, 22, 100000);
    f.truncate(54);
  });
}

// Offsets follow the standard layout: 10 pixel offset, 14 header size, 18 width, 22 height, 26
// planes, 28 bits per pixel, 30 compression, 46 colours used. In the 12-byte core header the
// planes sit at 22.
const BadFile kBadFiles[] = {
    {"TextFile", [] { return QByteArray("This is a text file, not a picture.\n"); },
     "Bitmap image is not valid"},
    {"OneByte", [] { return QByteArray("B"); }, "Bitmap image is not valid"},
    {"WrongSignature", [] { return fileWith([](QByteArray& f) { f[1] = 'A'; }); },
     "Bitmap image is not valid"},
    {"TwoPlanes", [] { return fileWith([](QByteArray& f) { put16(f, 26, 2); }); },
     "Bitmap image is not valid"},
    {"NoPlanesInCoreHeader",
     [] {
       QByteArray f = encodeBmp(smallF(), {"", 12, 24, 0});
       put16(f, 22, 0);
       return f;
     },
     "Bitmap image is not valid"},
    {"UnknownHeaderSize", [] { return fileWith([](QByteArray& f) { put32(f, 14, 20); }); },
     "Bitmap image is not valid"},
    {"ZeroWidth", [] { return fileWith([](QByteArray& f) { put32(f, 18, 0); }); },
     "Bitmap image is not valid"},
    {"OversizedColourTable",
     [] {
       QByteArray f = encodeBmp(smallF(), {"", 40, 8, 0});
       // 257 colours are more than an 8-bit index can reach.
       put32(f, 46, 257);
       return f;
     },
     "Bitmap image is not valid"},
    {"SignatureOnly", [] { return QByteArray("BM"); }, "Bitmap image is truncated"},
    {"HeaderShorterThanItClaims", [] { return fileWith([](QByteArray& f) { f.truncate(40); }); },
     "Bitmap image is truncated"},
    {"ColourTableCut",
     [] {
       QByteArray f = encodeBmp(smallF(), {"", 40, 8, 0});
       // The pixel data would start at 14 + 40 = 54, so 56 leaves two bytes of the colour table.
       f.truncate(56);
       return f;
     },
     "Bitmap image is truncated"},
    {"TruncatedPixels", [] { return fileWith([](QByteArray& f) { f.chop(1); }); },
     "Bitmap image is truncated"},
    {"PixelOffsetPastTheEnd", [] { return fileWith([](QByteArray& f) { put32(f, 10, 100000); }); },
     "Bitmap image is truncated"},
    {"RunLengthOffsetPastTheEnd",
     [] {
       QByteArray f = encodeBmp(smallF(), {"", 40, 8, 1});
       // Pointing the pixel offset at the file's size leaves the run-length stream with no bytes
       // at all.
       put32(f, 10, static_cast<std::uint32_t>(f.size()));
       return f;
     },
     "Bitmap image is truncated"},
    {"AbsurdSize", absurdHeader, "Bitmap image is too large"},
    {"AbsurdTopDownSize",
     [] {
       QByteArray f = absurdHeader();
       put32(f, 18, 1);
       // As a signed height this is the most negative 32-bit value, meaning top-down, and its
       // magnitude does not fit in a 32-bit int.
       put32(f, 22, 0x80000000u);
       return f;
     },
     "Bitmap image is too large"},
    {"SevenBits", [] { return fileWith([](QByteArray& f) { put16(f, 28, 7); }); },
     "Bitmap image has an unsupported format"},
    {"JpegCompression", [] { return fileWith([](QByteArray& f) { put32(f, 30, 4); }); },
     "Bitmap image has an unsupported format"},
    {"RunLengthOf24Bits", [] { return fileWith([](QByteArray& f) { put32(f, 30, 1); }); },
     "Bitmap image has an unsupported format"},
    {"RunLengthEndsInsideARun",
     [] {
       QByteArray f = encodeBmp(smallF(), {"", 40, 8, 1});
       f.truncate(static_cast<int>(test::read32(f, 10)));
       f.append("\x00\x05\x01\x01", 4);  // five literal pixels, two of them present
       return f;
     },
     "Bitmap image cannot be read: Unable to read image data"},
};

class BadFileTest : public testing::TestWithParam<BadFile> {};

// Decoded whole, and read as far as the headers say from a file and from a pipe: the same message.
TEST_P(BadFileTest, RaisesItsMessage) {
  const QByteArray data = GetParam().make();
  for (const int way : {0, 1, 2}) {
    SCOPED_TRACE(way == 0 ? "decoded" : way == 1 ? "from a file" : "from a pipe");
    try {
      // way 1 reads through a file and way 2 through a pipe; both pass the bytes read on to
      // decodeBmp.
      decodeBmp(way == 0 ? data : readThrough(data, way == 2));
      ADD_FAILURE() << "decoded without an error";
    } catch (const InvalidPictureError& error) {
      EXPECT_STREQ(error.what(), GetParam().message);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFile>& info) {
                           return std::string(info.param.name);
                         });

// Reading from disk.

class ReadBmpFileTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
  // Returns the full path so the readers can open the file.
  QString write(const QString& name, const QByteArray& data) {
    QFile file(folder_.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return file.fileName();
  }
  QTemporaryDir folder_;
};

TEST_F(ReadBmpFileTest, ReadsAFile) {
  const test::TestPicture f = smallF();
  const QString name = write("1.bmp", encodeBmp(f, {"", 40, 24, 0}));
  EXPECT_EQ(test::pictureOf(readBmpFile(name)).pixels, f.pixels);
}

TEST_F(ReadBmpFileTest, EmptyFileIsAPictureWithoutPixels) {
  EXPECT_TRUE(readBmpFile(write("2.bmp", {})).isNull());
}

TEST_F(ReadBmpFileTest, TextFileIsNotValid) {
  const QString name = write("4.bmp", "Just some text.\n");
  EXPECT_THROW(
      {
        try {
          readBmpFile(name);
        } catch (const InvalidPictureError& error) {
          EXPECT_STREQ(error.what(), "Bitmap image is not valid");
          throw;
        }
      },
      InvalidPictureError);
}

TEST_F(ReadBmpFileTest, MissingFileAndFolderAreInOutErrors) {
  // A missing file and a folder given as a file each raise InOutError, each with its own code.
  const std::pair<QString, int> cases[] = {{folder_.filePath("10.bmp"), 2}, {folder_.path(), 5}};
  for (const auto& [name, code] : cases) {
    try {
      readBmpFile(name);
      ADD_FAILURE() << "read " << name.toStdString();
    } catch (const InOutError& error) {
      EXPECT_EQ(error.code(), code) << name.toStdString();
    }
  }
}

TEST_F(ReadBmpFileTest, ANameIsTheSystemsBytesWhateverTheirEncoding) {
  const test::TestPicture f = smallF();
  // Bytes 0xFF 0xFE are not valid UTF-8. Passed as std::string, the name must reach the system
  // unchanged.
  const std::string name = folder_.path().toStdString() + "/in\xff\xfe.bmp";
  const QByteArray data = encodeBmp(f, {"", 40, 24, 0});
  // The file is created through open so that no encoding step touches the name.
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, data.constData(), static_cast<std::size_t>(data.size())), data.size());
  close(fd);
  EXPECT_EQ(test::pictureOf(readBmpFile(name)).pixels, f.pixels);
}

// A stream is read only as far as the picture's headers say it extends: what follows stays
// unread, and the reader never waits for an end that may not come.
class StreamTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(ends_), 0);
    // Reading past the picture would find the pipe empty and fail at once instead of waiting.
    ASSERT_EQ(fcntl(ends_[0], F_SETFL, O_NONBLOCK), 0);
  }
  void TearDown() override {
    close(ends_[0]);
    close(ends_[1]);
  }
  void send(const QByteArray& data) {
    ASSERT_EQ(write(ends_[1], data.constData(), static_cast<std::size_t>(data.size())),
              data.size());
  }
  int readEnd() const { return ends_[0]; }

  int ends_[2] = {-1, -1};
};

TEST_F(StreamTest, StopsWhereThePictureEnds) {
  const test::TestPicture f = smallF();
  for (const BmpVariant& variant :
       {BmpVariant{"", 40, 24, 0}, BmpVariant{"", 40, 8, 0}, BmpVariant{"", 40, 8, 1},
        BmpVariant{"", 12, 4, 0}, BmpVariant{"", 108, 32, 3}}) {
    SCOPED_TRACE(variant.bitsPerPixel);
    const QByteArray file = encodeBmp(f, variant);
    const QByteArray more = "and then some more of the stream";
    // The file is followed by extra bytes in the same pipe, so reading too far would take them.
    send(file + more);
    const QByteArray read = readBmpData(readEnd(), std::nullopt);
    EXPECT_EQ(read, file);
    EXPECT_EQ(test::pictureOf(decodeBmp(read)).pixels, f.pixels);
    char rest[64];
    // Exactly the extra bytes remain, so the reader took the picture and nothing more.
    EXPECT_EQ(::read(readEnd(), rest, sizeof rest), more.size()) << "the rest stays unread";
  }
}

TEST_F(StreamTest, DamagedHeadersStopAtOnce) {
  const QByteArray picture = encodeBmp(smallF(), {"", 40, 24, 0});
  QByteArray huge = picture;
  put32(huge, 18, 30000);
  put32(huge, 22, 30000);
  const std::pair<QByteArray, const char*> cases[] = {
      {QByteArray(4096, '\0'), "Bitmap image is not valid"},  // what /dev/zero gives
      {huge, "Bitmap image is too large"},
  };
  for (const auto& [data, message] : cases) {
    SCOPED_TRACE(message);
    send(data);
    try {
      decodeBmp(readBmpData(readEnd(), std::nullopt));
      ADD_FAILURE() << "decoded";
    } catch (const InvalidPictureError& error) {
      EXPECT_STREQ(error.what(), message);
    }
    // Leftovers are drained so the next case starts on an empty pipe. A non-blocking read of an
    // empty pipe returns −1 and ends the loop.
    char drain[8192];
    while (::read(readEnd(), drain, sizeof drain) > 0) {
    }
  }
}

TEST_F(ReadBmpFileTest, TheWindowReadsRegularFilesOnly) {
  const std::string folder = folder_.path().toStdString();
  ASSERT_EQ(mkfifo((folder + "/pipe.bmp").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", (folder + "/zero.bmp").c_str()), 0);
  // A named pipe, a link to a device, a missing file and the folder itself all give nullopt rather
  // than an error.
  for (const std::string name : {"/pipe.bmp", "/zero.bmp", "/missing.bmp", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(readRegularBmpFile(folder + name).has_value());
  }
  const test::TestPicture f = smallF();
  write("1.bmp", encodeBmp(f, {"", 40, 24, 0}));
  const std::optional<QImage> picture = readRegularBmpFile(folder + "/1.bmp");
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(test::pictureOf(*picture).pixels, f.pixels);
}

TEST_F(ReadBmpFileTest, ADeviceIsReadAsAStream) {
  try {
    // The all-zero stream fails the signature check at once, so the endless device is never read
    // to an end.
    readBmpFile(std::string("/dev/zero"));
    ADD_FAILURE() << "decoded";
  } catch (const InvalidPictureError& error) {
    EXPECT_STREQ(error.what(), "Bitmap image is not valid");
  }
}

}  // namespace
}  // namespace tftsim
