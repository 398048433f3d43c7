/*
 * Checks decodePicture, which decodes bytes by their content and returns an RGB32 image, a format
 * name and the decoder's warnings. It also checks readPictureFile and readPicture, which read a
 * named file or an open descriptor and then decode it. Good files in each format must give the
 * stored levels with nothing printed on standard error or sent to Qt's message handler. Damaged
 * ones must raise InvalidPictureError with a fixed message, unreadable files InOutError, and
 * anything over 256 MiB is refused. PrintedMessages captures both outputs around each call.
 */
#include "pictures/picture_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <ostream>
#include <thread>

#include "pictures/bmp_reader.h"
#include "pictures/picture_errors.h"
#include "support/picture_files.h"
#include "test_picture.h"

namespace tftsim {
namespace {

using test::encodeGif;
using test::encodeWithQt;

// 13 x 9, every pixel of its own colour, so that a shifted row, a swapped channel or a changed
// level shows; at most 256 colours, so that a GIF holds it.
QImage levelsPicture() {
  QImage image(13, 9, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Red x * 19 + y reaches 12 * 19 + 8 = 236 and green y * 28 reaches 224, so neither wraps;
      // blue is masked to a byte.
      image.setPixel(x, y, qRgb(x * 19 + y, y * 28, (x * y * 5 + 3) & 0xFF));
    }
  }
  return image;
}

QImage grayPicture() {
  QImage image(13, 9, QImage::Format_Grayscale8);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // At most 12 * 19 + 8 * 3 = 252, so the byte never wraps.
      image.scanLine(y)[x] = static_cast<uchar>(x * 19 + y * 3);
    }
  }
  return image;
}

// Gray pictures are expected as RGB32, with the gray level in all three channels.
QImage asRgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// What would reach a user's terminal: Qt's messages and the lines printed on standard error.
class PrintedMessages {
 public:
  // The handler is installed in the initialiser, so previous_ holds the one in place before, which
  // the destructor puts back.
  PrintedMessages() : previous_(qInstallMessageHandler(&PrintedMessages::count)) {
    // seen_ is static because a Qt message handler is a plain function with no object, so each
    // capture starts its count at zero.
    seen_ = 0;
    // Flushes what stderr has already buffered, so that earlier output is not written into the
    // capture file.
    std::fflush(stderr);
    file_ = std::tmpfile();
    // Keeps a duplicate of descriptor 2 so restore can put it back, then points descriptor 2 at
    // the temporary file, which catches output from C and C++ streams as well as from libraries
    // that write to the descriptor directly.
    saved_ = dup(STDERR_FILENO);
    dup2(fileno(file_), STDERR_FILENO);
  }
  ~PrintedMessages() {
    // The real stderr comes back before the file it was pointed at is closed.
    restore();
    std::fclose(file_);
    qInstallMessageHandler(previous_);
  }
  /// Everything so far; ends the capture.
  std::string all() {
    // Restoring flushes stderr first, so everything printed is in the file before it is read from
    // the start.
    restore();
    std::string text = std::to_string(seen_) + " message(s) to Qt; printed: ";
    std::rewind(file_);
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) text += static_cast<char>(c);
    return text;
  }

 private:
  void restore() {
    // saved_ is -1 once restored, so calling all() and then the destructor restores only once.
    if (saved_ >= 0) {
      std::fflush(stderr);
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
    }
  }
  static void count(QtMsgType, const QMessageLogContext&, const QString&) { ++seen_; }
  static inline int seen_ = 0;
  QtMessageHandler previous_;
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

// What all() returns when Qt got no message and nothing was printed.
constexpr const char* kNothingPrinted = "0 message(s) to Qt; printed: ";

struct FormatCase {
  const char* name;
  // Builds the file's bytes; format is the name decodePicture must report, and expected gives the
  // pixels it must produce.
  std::function<QByteArray()> file;
  const char* format;
  std::function<QImage()> expected;
  friend void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
};

QImage withColourSpace(QImage image, QColorSpace space) {
  // The colour space is only tagged; the stored levels are unchanged.
  image.setColorSpace(space);
  return image;
}

QImage argbPicture() {
  QImage image(3, 1, QImage::Format_ARGB32);
  // A half transparent, a fully transparent and an opaque pixel, each expected laid over white.
  image.setPixel(0, 0, qRgba(100, 0, 255, 128));
  image.setPixel(1, 0, qRgba(10, 20, 30, 0));
  image.setPixel(2, 0, qRgba(10, 20, 30, 255));
  return image;
}

// The same picture in every format, and the pixels the model takes from each, worked out by
// hand where a conversion happens (see opaque_picture.h).
const FormatCase kFormats[] = {
    {"Bmp", [] { return encodeWithQt(levelsPicture(), "bmp"); }, "BMP", levelsPicture},
    {"Png", [] { return encodeWithQt(levelsPicture(), "png"); }, "PNG", levelsPicture},
    {"Ppm", [] { return encodeWithQt(levelsPicture(), "ppm"); }, "PPM", levelsPicture},
    {"Tiff", [] { return encodeWithQt(levelsPicture(), "tiff"); }, "TIFF", levelsPicture},
    {"WebpLossless", [] { return encodeWithQt(levelsPicture(), "webp", 100); }, "WebP",
     levelsPicture},
    {"Gif", [] { return encodeGif(levelsPicture()); }, "GIF", levelsPicture},
    {"GrayPng", [] { return encodeWithQt(grayPicture(), "png"); }, "PNG",
     [] { return asRgb(grayPicture()); }},
    {"Pgm", [] { return encodeWithQt(grayPicture(), "pgm"); }, "PGM",
     [] { return asRgb(grayPicture()); }},
    {"IndexedPng",
     [] { return encodeWithQt(levelsPicture().convertToFormat(QImage::Format_Indexed8), "png"); },
     "PNG", levelsPicture},
    // A colour space is never applied: a linear one would brighten every level.
    {"PngWithLinearColourSpace",
     [] { return encodeWithQt(withColourSpace(levelsPicture(), QColorSpace::SRgbLinear), "png"); },
     "PNG", levelsPicture},
    // Over white: (100, 0, 255) at alpha 128 gives (177, 127, 255); alpha 0 gives white.
    {"TransparentPng", [] { return encodeWithQt(argbPicture(), "png"); }, "PNG",
     [] {
       QImage image(3, 1, QImage::Format_RGB32);
       image.setPixel(0, 0, qRgb(177, 127, 255));
       image.setPixel(1, 0, qRgb(255, 255, 255));
       image.setPixel(2, 0, qRgb(10, 20, 30));
       return image;
     }},
    {"TransparentGif",
     [] {
       QImage image(2, 1, QImage::Format_RGB32);
       image.setPixel(0, 0, qRgb(0, 0, 0));
       image.setPixel(1, 0, qRgb(40, 50, 60));
       // With transparent set to 0, the black pixel is expected to come out white, as a fully
       // transparent PNG pixel does.
       return encodeGif(image, /*transparent=*/0);
     },
     "GIF",
     [] {
       QImage image(2, 1, QImage::Format_RGB32);
       image.setPixel(0, 0, qRgb(255, 255, 255));
       image.setPixel(1, 0, qRgb(40, 50, 60));
       return image;
     }},
    // 16 bits a channel: 32767 rounds to 127, 32768 to 128, 65535 is 255.
    {"SixteenBitPng",
     [] {
       QImage image(2, 1, QImage::Format_RGBX64);
       // The 16-bit channels go straight into the scan line, because setPixel takes only 8-bit
       // levels.
       auto* line = reinterpret_cast<QRgba64*>(image.scanLine(0));
       line[0] = QRgba64::fromRgba64(32767, 32768, 65535, 65535);
       // 257 * 77 = 19789 is exactly 77, and 19917 / 257 = 77.498 rounds down to 77.
       line[1] = QRgba64::fromRgba64(0, 257 * 77, 19917, 65535);
       return encodeWithQt(image, "png");
     },
     "PNG",
     [] {
       QImage image(2, 1, QImage::Format_RGB32);
       image.setPixel(0, 0, qRgb(127, 128, 255));
       image.setPixel(1, 0, qRgb(0, 77, 77));
       return image;
     }},
};

class PictureFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(PictureFormatTest, TakesTheStoredLevels) {
  // The file is built before the capture starts, so only what decoding prints is counted.
  const QByteArray file = GetParam().file();
  PrintedMessages printed;
  const DecodedPicture picture = decodePicture(file);
  EXPECT_EQ(printed.all(), kNothingPrinted);
  EXPECT_EQ(picture.format, GetParam().format);
  // ASSERT, since comparing pixels of another format would not test the levels.
  ASSERT_EQ(picture.image.format(), QImage::Format_RGB32);
  EXPECT_EQ(test::pictureOf(picture.image).pixels, test::pictureOf(GetParam().expected()).pixels);
  EXPECT_TRUE(picture.warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, PictureFormatTest, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                           return std::string(info.param.name);
                         });

// A BMP goes through our own reader, exactly as the window reads it.
TEST(DecodePicture, ABmpReadsAsTheBmpReaderReadsIt) {
  for (const test::BmpVariant& variant :
       {test::BmpVariant{"", 40, 24, 0}, test::BmpVariant{"", 40, 8, 1},
        test::BmpVariant{"", 12, 4, 0}, test::BmpVariant{"", 124, 32, 3}}) {
    // The variants differ in their numeric fields, one of which is the bits per pixel that names
    // each pass.
    SCOPED_TRACE(variant.bitsPerPixel);
    const QByteArray file = test::encodeBmp(test::smallF(), variant);
    // Both paths must give the same image.
    EXPECT_EQ(decodePicture(file).image, decodeBmp(file));
  }
}

TEST(DecodePicture, AJpegReadsCloseToItsPixels) {
  QImage flat(16, 16, QImage::Format_RGB32);
  flat.fill(qRgb(200, 120, 40));
  const DecodedPicture picture = decodePicture(encodeWithQt(flat, "jpeg", 100));
  EXPECT_EQ(picture.format, "JPEG");
  ASSERT_EQ(picture.image.size(), flat.size());
  const QRgb pixel = picture.image.pixel(8, 8);
  // Even at quality 100 JPEG loses a little, so each channel may be off by up to 2.
  EXPECT_NEAR(qRed(pixel), 200, 2);
  EXPECT_NEAR(qGreen(pixel), 120, 2);
  EXPECT_NEAR(qBlue(pixel), 40, 2);
}

// A photograph is stored as the camera held it, with its rotation in the metadata.
TEST(DecodePicture, APhotographStandsAsAViewerShowsIt) {
  QImage picture(16, 8, QImage::Format_RGB32);
  picture.fill(qRgb(0, 0, 255));
  // The left 8 x 8 square is red and the right one stays blue.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) picture.setPixel(x, y, qRgb(255, 0, 0));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(100);
  // Only the metadata says Rotate90; the stored pixels are still 16 x 8.
  writer.setTransformation(QImageIOHandler::TransformationRotate90);
  ASSERT_TRUE(writer.write(picture));
  const QImage read = decodePicture(bytes).image;
  // A size of 8 x 16 shows the rotation was applied while decoding.
  ASSERT_EQ(read.size(), QSize(8, 16));
  // Turned a quarter clockwise, the red left half is on top.
  EXPECT_GT(qRed(read.pixel(4, 3)), 200);
  EXPECT_GT(qBlue(read.pixel(4, 12)), 200);
}

TEST(DecodePicture, WarningsOfTheDecoderAreKept) {
  QImage flat(16, 16, QImage::Format_RGB32);
  flat.fill(qRgb(200, 120, 40));
  QByteArray jpeg = encodeWithQt(flat, "jpeg");
  jpeg.insert(jpeg.size() - 2, "\0\0", 2);  // two stray bytes before the end marker
  PrintedMessages printed;
  const DecodedPicture picture = decodePicture(jpeg);
  // The stray bytes must go into warnings, not onto the terminal.
  EXPECT_EQ(printed.all(), kNothingPrinted);
  EXPECT_FALSE(picture.image.isNull());
  // Exactly one warning is expected, carrying the decoder's own text.
  ASSERT_EQ(picture.warnings.size(), 1u);
  EXPECT_NE(picture.warnings[0].find("extraneous bytes"), std::string::npos) << picture.warnings[0];
}

TEST(DecodePicture, NoBytesAreAPictureWithoutPixels) {
  // An empty buffer is not an error but a null image.
  EXPECT_TRUE(decodePicture(QByteArray()).image.isNull());
}

struct DamagedCase {
  const char* name;
  std::function<QByteArray()> file;
  const char* message;  // the whole message, or its start where the decoder adds its reason
  friend void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }
};

QByteArray cut(QByteArray data, qsizetype keep) {
  data.truncate(keep);
  return data;
}

QByteArray png() { return encodeWithQt(levelsPicture(), "png"); }

const DamagedCase kDamaged[] = {
    {"Text", [] { return QByteArray("This is a text file, not a picture.\n"); },
     "Bitmap image is not valid, nor a picture of any other format read here"},
    {"OneByte", [] { return QByteArray("P"); },
     "Bitmap image is not valid, nor a picture of any other format read here"},
    {"Zeros", [] { return QByteArray(4096, '\0'); },
     "Bitmap image is not valid, nor a picture of any other format read here"},
    {"DamagedBmpKeepsItsMessage", [] { return QByteArray("BM"); }, "Bitmap image is truncated"},
    {"TruncatedPng", [] { return cut(png(), png().size() / 2); }, "PNG image cannot be read: "},
    {"PngSignatureOnly", [] { return cut(png(), 8); }, "PNG image cannot be read: "},
    {"PngWithBadChecksum",
     [] {
       QByteArray data = png();
       // Flips bits in one byte 20 from the end, so a chunk's stored checksum no longer matches
       // its data.
       data[data.size() - 20] = static_cast<char>(data[data.size() - 20] ^ 0x55);
       return data;
     },
     "PNG image cannot be read: "},
    {"TruncatedJpeg",
     [] {
       const QByteArray jpeg = encodeWithQt(levelsPicture().scaled(64, 64), "jpeg");
       return cut(jpeg, jpeg.size() / 2);
     },
     "JPEG image is truncated"},
    {"GifCutInItsColourTable", [] { return cut(encodeGif(levelsPicture()), 40); },
     "GIF image cannot be read: "},
    // Qt shows what there is of a picture cut short, as a browser shows a download.
    {"GifCutInItsPicture",
     [] {
       const QByteArray gif = encodeGif(levelsPicture());
       // Cut short inside the picture data, Qt still gives what was decoded, so the reader reports
       // truncation rather than a failure to read.
       return cut(gif, gif.size() - 10);
     },
     "GIF image is truncated"},
    {"GifWithoutItsLastSubBlockEnd",
     [] {
       const QByteArray gif = encodeGif(levelsPicture());
       return cut(gif, gif.size() - 2);  // without the terminator and the trailer
     },
     "GIF image is truncated"},
    {"TruncatedTiff", [] { return cut(encodeWithQt(levelsPicture(), "tiff"), 100); },
     "TIFF image cannot be read: "},
    {"TruncatedWebp", [] { return cut(encodeWithQt(levelsPicture(), "webp"), 40); },
     "WebP image cannot be read: "},
    {"TruncatedPpm", [] { return cut(encodeWithQt(levelsPicture(), "ppm"), 100); },
     "PPM image cannot be read: "},
    // Beyond the limits, found in the header before anything is allocated.
    {"PngOfAbsurdSide", [] { return test::pngHeaderOnly(40000, 40000, 8, 2); },
     "PNG image is too large (40000 x 40000 pixels)"},
    {"PngOfTooManyPixels", [] { return test::pngHeaderOnly(16384, 8192, 8, 2); },
     "PNG image is too large (16384 x 8192 pixels)"},
    // 64 Mi pixels of 16-bit RGBA would need 512 MiB, beyond what a decoder may allocate.
    {"PngBeyondTheAllocationLimit", [] { return test::pngHeaderOnly(8192, 8192, 16, 6); },
     "PNG image is too large"},
};

class DamagedPictureTest : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedPictureTest, RaisesAClearMessageAndPrintsNothing) {
  const QByteArray file = GetParam().file();
  PrintedMessages printed;
  try {
    // The result is thrown away; only whether and how the call throws counts.
    decodePicture(file);
    ADD_FAILURE() << "decoded without an error";
  } catch (const InvalidPictureError& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with(GetParam().message)) << error.what();
  }
  // Checked after the catch, so silence is required whether decoding threw or not.
  EXPECT_EQ(printed.all(), kNothingPrinted);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedPictureTest, testing::ValuesIn(kDamaged),
                         [](const testing::TestParamInfo<DamagedCase>& info) {
                           return std::string(info.param.name);
                         });

// Reading from files and streams.

class ReadPictureTest : public testing::Test {
 protected:
  // ASSERT in SetUp ends the test if the temporary folder could not be made.
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
  std::string write(const char* name, const QByteArray& data) {
    QFile file(folder_.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    // Returns the name in the local file-name encoding, in the form the reader functions take it.
    return QFile::encodeName(file.fileName()).toStdString();
  }
  std::string path(const char* name) const {
    // Names a file in the folder without creating it.
    return QFile::encodeName(folder_.filePath(name)).toStdString();
  }
  QTemporaryDir folder_;
};

TEST_F(ReadPictureTest, TheContentDecidesTheFormatNotTheName) {
  // A PNG saved under a .bmp name is still read as PNG.
  const DecodedPicture picture = readPictureFile(write("photo.bmp", png()));
  EXPECT_EQ(picture.format, "PNG");
  EXPECT_EQ(picture.image, levelsPicture());
  const std::string bmp = write("photo.png", test::encodeBmp(test::smallF(), {"", 40, 24, 0}));
  // A BMP saved under a .png name reads as readBmpFile reads it.
  EXPECT_EQ(readPictureFile(bmp).image, readBmpFile(bmp));
}

TEST_F(ReadPictureTest, FilesThatCannotBeReadAreInOutErrors) {
  ASSERT_TRUE(QDir(folder_.path()).mkdir("folder"));
  const std::pair<std::string, int> cases[] = {
      {path("missing.png"), 2}, {path("folder"), 5}, {"", 2}};
  for (const auto& [name, code] : cases) {
    SCOPED_TRACE(name);
    try {
      readPictureFile(name);
      ADD_FAILURE() << "read";
    } catch (const InOutError& error) {
      EXPECT_EQ(error.code(), code);
    }
  }
}

TEST_F(ReadPictureTest, AnEmptyFileIsAPictureWithoutPixels) {
  // Like an empty buffer, an empty file gives a null image, not an error.
  EXPECT_TRUE(readPictureFile(write("empty.png", {})).image.isNull());
}

// A device that never ends is refused from its first bytes.
TEST_F(ReadPictureTest, AnEndlessStreamOfNoFormatStopsAtOnce) {
  try {
    // /dev/zero never ends, so the test only finishes if reading stops once the first bytes match
    // no format.
    readPictureFile("/dev/zero");
    ADD_FAILURE() << "decoded";
  } catch (const InvalidPictureError& error) {
    EXPECT_STREQ(error.what(),
                 "Bitmap image is not valid, nor a picture of any other format read here");
  }
}

TEST_F(ReadPictureTest, AFileBeyondTheLargestPictureIsNotRead) {
  const std::string name = write("huge.png", png());
  // Extends the file to 300 MiB without writing to it, which is beyond the 256 MiB limit in the
  // message.
  ASSERT_EQ(truncate(name.c_str(), std::int64_t{300} * 1024 * 1024), 0);  // sparse
  try {
    readPictureFile(name);
    ADD_FAILURE() << "decoded";
  } catch (const InvalidPictureError& error) {
    EXPECT_STREQ(error.what(), "Picture file is too large (over 256 MiB)");
  }
}

// Standard input is a pipe or a socket: read to its end, but never beyond the largest picture.
class StreamedPictureTest : public testing::Test {
 protected:
  // ends_[0] is read by the code under test, and ends_[1] is written by the sender thread.
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends_), 0); }
  void TearDown() override {
    // If the sender is still blocked because the reader stopped early, shutting the reading end
    // makes its send fail, so join returns.
    if (writer_.joinable()) {
      shutdown(ends_[0], SHUT_RDWR);
      writer_.join();
    }
    close(ends_[0]);
    close(ends_[1]);
  }
  // Sends the bytes, then `more` bytes of zeros, from another thread, and closes the sending end.
  void send(QByteArray data, std::int64_t more = 0) {
    // The bytes are moved into the lambda so they live as long as the thread does.
    writer_ = std::thread([this, data = std::move(data), more] {
      sendAll(data.constData(), data.size());
      const QByteArray zeros(65536, '\0');
      // Zeros go out in blocks of 64 KiB until at least `more` bytes are sent, so more = 1 sends a
      // whole block; a failed send ends the loop.
      for (std::int64_t sent = 0; sent < more; sent += zeros.size()) {
        if (!sendAll(zeros.constData(), zeros.size())) break;
      }
      // Closing only the writing direction gives the reader end of stream, while any unread bytes
      // stay in the socket.
      shutdown(ends_[1], SHUT_WR);
    });
  }
  int readEnd() const { return ends_[0]; }

 private:
  bool sendAll(const char* data, qsizetype size) {
    while (size > 0) {
      // MSG_NOSIGNAL stops a send to a shut-down peer from raising SIGPIPE, which would end the
      // whole test process; the send fails with an error instead.
      const ssize_t sent = ::send(ends_[1], data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
      if (sent <= 0) return false;  // the reader has stopped
      data += sent;
      size -= sent;
    }
    return true;
  }
  int ends_[2] = {-1, -1};
  std::thread writer_;
};

TEST_F(StreamedPictureTest, ReadsAPictureOfAnyFormat) {
  send(png());
  const DecodedPicture picture = readPicture(readEnd());
  EXPECT_EQ(picture.format, "PNG");
  EXPECT_EQ(picture.image, levelsPicture());
}

TEST_F(StreamedPictureTest, ReadsABmpAsFarAsItsHeadersSay) {
  const QByteArray bmp = test::encodeBmp(test::smallF(), {"", 40, 24, 0});
  // A 64 KiB block of zeros follows the BMP.
  send(bmp, /*more=*/1);
  EXPECT_EQ(readPicture(readEnd()).image, decodeBmp(bmp));
  char rest[8];
  // A byte still waiting to be received shows the reader took no more than the headers said.
  EXPECT_GT(::recv(readEnd(), rest, sizeof rest, 0), 0) << "what follows the picture stays unread";
}

TEST_F(StreamedPictureTest, StopsBeyondTheLargestPictureFile) {
  // 257 MiB of zeros after the PNG pass the 256 MiB limit; once the reader gives up, TearDown
  // unblocks the sender.
  send(png(), std::int64_t{257} * 1024 * 1024);
  try {
    readPicture(readEnd());
    ADD_FAILURE() << "decoded";
  } catch (const InvalidPictureError& error) {
    EXPECT_STREQ(error.what(), "Picture file is too large (over 256 MiB)");
  }
}

}  // namespace
}  // namespace tftsim
