/*
 * Tests that turn colour planes or a canvas into a 24-bit, bottom-up BMP image of 200 by 100
 * pixels, and that put such bytes on disk. The header cases read little-endian fields at fixed
 * offsets. The pixel cases find each pixel at 54 + 600 * (99 - y) + 3 * x and check its blue,
 * green, red order. The writing cases use a fixture around a temporary folder. They check the
 * written contents, the file mode, symbolic links, leftover entries, and the code and message of
 * each InOutError.
 */
#include "pictures/result_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <csignal>
#include <vector>

#include "pictures/atomic_write.h"
#include "pictures/bmp_reader.h"
#include "pictures/image_canvas.h"
#include "pictures/picture_errors.h"
#include "pictures/planes_transfer.h"
#include "test_picture.h"

namespace tftsim {
namespace {

// The top byte is cast before its shift because a byte promotes to int, and a value of 128 or more
// shifted by 24 would overflow a signed int.
std::uint32_t read32(const ResultFileBytes& bytes, std::size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
         static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

// Little-endian, so the bytes 'B', 'M' give 'B' | 'M' << 8, the value the first header case
// expects.
std::uint32_t read16(const ResultFileBytes& bytes, std::size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8;
}

QByteArray asByteArray(const ResultFileBytes& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

// size picks the reader: 2 reads 16 bits, and any other value reads 32.
struct HeaderField {
  std::size_t offset;
  int size;
  std::uint32_t value;
};

class ResultFileHeaderTest : public testing::TestWithParam<HeaderField> {};

TEST_P(ResultFileHeaderTest, HoldsTheFixedValue) {
  const HeaderField& field = GetParam();
  const ResultFileBytes bytes = buildResultFile(test::planesWithF());
  const std::uint32_t value =
      field.size == 2 ? read16(bytes, field.offset) : read32(bytes, field.offset);
  EXPECT_EQ(value, field.value) << "offset " << field.offset;
}

// 60054 is the 54 header bytes plus 100 rows of 600 bytes (200 pixels times 3). 600 is already a
// multiple of 4, so no row padding is expected. Offset 18 holds the width and offset 22 the
// height, which is positive for bottom-up rows.
INSTANTIATE_TEST_SUITE_P(
    Fields, ResultFileHeaderTest,
    testing::Values(HeaderField{0, 2, 'B' | 'M' << 8}, HeaderField{2, 4, 60054},
                    HeaderField{6, 2, 0}, HeaderField{8, 2, 0}, HeaderField{10, 4, 54},
                    HeaderField{14, 4, 40}, HeaderField{18, 4, 200}, HeaderField{22, 4, 100},
                    HeaderField{26, 2, 1}, HeaderField{28, 2, 24}, HeaderField{30, 4, 0},
                    HeaderField{34, 4, 60000}, HeaderField{38, 4, 1280}, HeaderField{42, 4, 1024},
                    HeaderField{46, 4, 0}, HeaderField{50, 4, 0}),
    [](const auto& info) {
      // Names each case from its numbers, for example Offset2Is60054.
      return "Offset" + std::to_string(info.param.offset) + "Is" + std::to_string(info.param.value);
    });

TEST(ResultFile, StoresRowsBottomUpAsBlueGreenRed) {
  const ColourPlanes planes = test::planesWithF();
  const ResultFileBytes bytes = buildResultFile(planes);
  ASSERT_EQ(bytes.size(), 60054u);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      // Row y is stored as row 99 - y. For example y = 0, x = 1 gives 54 + 59400 + 3 = 59457.
      const std::size_t at = 54 + 600 * (99 - y) + 3 * x;
      ASSERT_EQ(bytes[at], planes.at(2, x, y)) << x << "," << y;
      ASSERT_EQ(bytes[at + 1], planes.at(1, x, y)) << x << "," << y;
      ASSERT_EQ(bytes[at + 2], planes.at(0, x, y)) << x << "," << y;
    }
  }
}

// Pixel (0, 99) is the first one stored, at byte 54. Pixel (199, 0) ends the file at 54 + 600 * 99
// + 3 * 199 = 60051.
TEST(ResultFile, FirstPixelIsBottomLeftAndLastIsTopRight) {
  ColourPlanes planes;
  planes.at(0, 0, 99) = 1;
  planes.at(1, 0, 99) = 2;
  planes.at(2, 0, 99) = 3;
  planes.at(0, 199, 0) = 4;
  planes.at(1, 199, 0) = 5;
  planes.at(2, 199, 0) = 6;
  const ResultFileBytes bytes = buildResultFile(planes);
  EXPECT_EQ((std::array{bytes[54], bytes[55], bytes[56]}), (std::array<std::uint8_t, 3>{3, 2, 1}));
  EXPECT_EQ((std::array{bytes[60051], bytes[60052], bytes[60053]}),
            (std::array<std::uint8_t, 3>{6, 5, 4}));
}

TEST(ResultFile, AllRedRepeatsZeroZeroFull) {
  ColourPlanes planes;
  // Fills all 20000 levels of plane 0 from column(0, 0), so they must lie contiguously. The other
  // planes keep their default, which the test expects to be 0.
  std::fill_n(planes.column(0, 0), 200 * 100, Level{255});
  const ResultFileBytes bytes = buildResultFile(planes);
  for (std::size_t i = 54; i < bytes.size(); i += 3) {
    ASSERT_EQ(bytes[i], 0) << i;
    ASSERT_EQ(bytes[i + 1], 0) << i;
    ASSERT_EQ(bytes[i + 2], 255) << i;
  }
}

// Both overloads must agree byte for byte once the planes have been drawn onto a canvas.
TEST(ResultFile, CanvasAndPlanesGiveTheSameBytes) {
  const ColourPlanes planes = test::planesWithF();
  QImage image(200, 100, QImage::Format_RGB32);
  ImageCanvas canvas(image);
  writePlanes(planes, canvas);
  EXPECT_EQ(buildResultFile(canvas), buildResultFile(planes));
}

// Pixel (99, 49) is the last row of the 100 by 50 image. Pixel (99, 50) lies beyond it, and the
// builder must fill it with white.
TEST(ResultFile, SmallCanvasGivesWhiteWhereItDoesNotReach) {
  QImage image(100, 50, QImage::Format_RGB32);
  image.fill(qRgb(1, 2, 3));
  const ResultFileBytes bytes = buildResultFile(ConstImageCanvas(image));
  const std::size_t inside = 54 + 600 * (99 - 49) + 3 * 99;
  const std::size_t outside = 54 + 600 * (99 - 50) + 3 * 99;
  EXPECT_EQ((std::array{bytes[inside], bytes[inside + 1], bytes[inside + 2]}),
            (std::array<std::uint8_t, 3>{3, 2, 1}));
  EXPECT_EQ((std::array{bytes[outside], bytes[outside + 1], bytes[outside + 2]}),
            (std::array<std::uint8_t, 3>{255, 255, 255}));
}

// Checks the bytes against Qt's BMP decoder and against decodeBmp, so the two readers must agree.
TEST(ResultFile, RoundTripsThroughQtsReaderAndOurs) {
  const ColourPlanes planes = test::planesWithF();
  const QByteArray file = asByteArray(buildResultFile(planes));
  const QImage byQt = QImage::fromData(file, "bmp");
  ASSERT_FALSE(byQt.isNull());
  EXPECT_EQ(test::pictureOf(byQt).pixels, test::pictureOfPlanes(planes).pixels);
  ColourPlanes back;
  readPlanes(ConstImageCanvas(decodeBmp(file)), back);
  EXPECT_EQ(back, planes);
}

// Writing files.

class WriteResultFileTest : public testing::Test {
 protected:
  // A folder that cannot be made stops the test before any write.
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

  std::string path(const QString& name) const { return folder_.filePath(name).toStdString(); }

  QStringList entries() const {
    // Hidden entries are listed so that a leftover temporary file whose name starts with a dot
    // makes the comparison fail.
    return QDir(folder_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  static QByteArray contents(const std::string& fileName) {
    QFile file(QString::fromStdString(fileName));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }

  static void create(const std::string& fileName, const QByteArray& data) {
    QFile file(QString::fromStdString(fileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(data), data.size());
  }

  // Records a failure if the action returns normally. Exceptions of any other type propagate out
  // of the test.
  template <typename Action>
  static void expectInOutError(Action action, int code, const char* message) {
    try {
      action();
      ADD_FAILURE() << "no error, expected " << message;
    } catch (const InOutError& error) {
      EXPECT_EQ(error.code(), code);
      EXPECT_STREQ(error.what(), message);
    }
  }

  const ResultFileBytes bytes_ = buildResultFile(test::planesWithF());
  QTemporaryDir folder_;
};

TEST_F(WriteResultFileTest, CreatesTheFile) {
  writeResultFile(bytes_, path("~1.bmp"));
  EXPECT_EQ(contents(path("~1.bmp")), asByteArray(bytes_));
  EXPECT_EQ(entries(), QStringList{"~1.bmp"});
}

TEST_F(WriteResultFileTest, ReplacesAnExistingFileAndKeepsItsMode) {
  create(path("~2.bmp"), QByteArray(100000, 'x'));
  // The mode 0640 differs from a typical default, so the replaced file must carry it over.
  ASSERT_EQ(chmod(path("~2.bmp").c_str(), 0640), 0);
  writeResultFile(bytes_, path("~2.bmp"));
  EXPECT_EQ(contents(path("~2.bmp")), asByteArray(bytes_));
  struct stat st {};
  ASSERT_EQ(stat(path("~2.bmp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(entries(), QStringList{"~2.bmp"});
}

TEST_F(WriteResultFileTest, WritesThroughASymbolicLink) {
  create(path("real.bmp"), "old");
  // The link target is relative, so it resolves inside the temporary folder. The link itself must
  // stay a link.
  ASSERT_EQ(symlink("real.bmp", path("~3.bmp").c_str()), 0);
  writeResultFile(bytes_, path("~3.bmp"));
  EXPECT_EQ(contents(path("real.bmp")), asByteArray(bytes_));
  EXPECT_TRUE(QFileInfo(QString::fromStdString(path("~3.bmp"))).isSymLink());
}

TEST_F(WriteResultFileTest, ReadOnlyFileIsDeniedAndKept) {
  // The mode bits are checked by the writer itself, so this holds when the tests run as root.
  create(path("~4.bmp"), "keep me");
  ASSERT_EQ(chmod(path("~4.bmp").c_str(), 0444), 0);
  expectInOutError([&] { writeResultFile(bytes_, path("~4.bmp")); }, 5, "File access denied");
  EXPECT_EQ(contents(path("~4.bmp")), "keep me");
  EXPECT_EQ(entries(), QStringList{"~4.bmp"});
}

TEST_F(WriteResultFileTest, FolderOfThatNameIsDeniedAndKept) {
  // A folder under the target name must be refused with code 5 and must not be replaced.
  ASSERT_TRUE(QDir(folder_.path()).mkdir("~5.bmp"));
  expectInOutError([&] { writeResultFile(bytes_, path("~5.bmp")); }, 5, "File access denied");
  EXPECT_TRUE(QFileInfo(QString::fromStdString(path("~5.bmp"))).isDir());
  EXPECT_EQ(entries(), QStringList{"~5.bmp"});
}

TEST_F(WriteResultFileTest, BadNamesAreInvalidFilenames) {
  create(path("plain"), "x");
  for (const std::string& name :
       {path("missing/~6.bmp"), path("plain/~6.bmp"), std::string(), path("folder/")}) {
    expectInOutError([&] { writeResultFile(bytes_, name); }, 3, "Invalid filename");
  }
  EXPECT_EQ(entries(), QStringList{"plain"});
}

TEST_F(WriteResultFileTest, FullDiskOnADevice) {
  // Writing to /dev/full fails with a no-space error, which must map to code 101.
  if (access("/dev/full", W_OK) != 0) {
    GTEST_SKIP() << "no /dev/full";
  }
  expectInOutError([&] { writeResultFile(bytes_, "/dev/full"); }, 101, "Disk full");
}

// A file size limit makes the write fail half-way, as a full disk does, also for root.
TEST_F(WriteResultFileTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  create(path("~7.bmp"), "the good one");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // 1000 bytes is far below the 60054 to be written, so the write fails part-way.
  small.rlim_cur = 1000;
  // SIGXFSZ is ignored so that exceeding the limit fails the write call instead of ending the
  // process. The handler and the limit are restored before the checks.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  expectInOutError([&] { writeResultFile(bytes_, path("~7.bmp")); }, 101, "Disk full");
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(contents(path("~7.bmp")), "the good one");
  EXPECT_EQ(entries(), QStringList{"~7.bmp"});
}

TEST_F(WriteResultFileTest, WritesAnyBytesTheSameWay) {
  std::vector<std::uint8_t> table(65536);
  for (std::size_t i = 0; i < table.size(); ++i) {
    // The formula spreads the values over every byte value, so any reordering or truncation
    // changes the contents.
    table[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  }
  create(path("table.bin"), "old");
  writeFileAtomically(table, path("table.bin"));
  EXPECT_EQ(contents(path("table.bin")),
            QByteArray(reinterpret_cast<const char*>(table.data()), 65536));
  // Empty input must still create an empty file.
  writeFileAtomically({}, path("empty.bin"));
  EXPECT_EQ(contents(path("empty.bin")), QByteArray());
  EXPECT_EQ(entries(), (QStringList{"empty.bin", "table.bin"}));
}

TEST_F(WriteResultFileTest, SavedFileReadsBackAsTheStoredLevels) {
  writeResultFile(bytes_, path("~8.bmp"));
  ASSERT_EQ(rename(path("~8.bmp").c_str(), path("1.bmp").c_str()), 0);
  ColourPlanes back;
  // Reads the file back through readBmpFile, so the saved bytes must decode to the original
  // planes.
  readPlanes(ConstImageCanvas(readBmpFile(QString::fromStdString(path("1.bmp")))), back);
  EXPECT_EQ(back, test::planesWithF());
}

}  // namespace
}  // namespace tftsim
