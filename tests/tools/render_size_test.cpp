// tftsim-render at sizes other than the window's: --size, the fit and the notice at that size, the
// pictures it writes, the sheets, the limits and --quiet.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/transition_table.h"
#include "pictures/planes_transfer.h"
#include "pictures/result_file.h"
#include "pictures/source_picture.h"
#include "render_process.h"
#include "support/literal_model.h"

namespace tftsim {
namespace {

using test::fileContents;
using test::runRender;

// 300 x 150 of square blocks of random colours, with the edges that motion smears.
QImage blocks() {
  // Fixed seed: the colours are the same on every run. The reference pictures are rebuilt from the
  // saved in.png, not from a second call, so only the file matters.
  std::mt19937 random(17);
  QImage image(300, 150, QImage::Format_RGB32);
  for (int by = 0; by < 150; by += 6) {
    for (int bx = 0; bx < 300; bx += 6) {
      const QRgb colour = qRgb(random() & 0xFF, random() & 0xFF, random() & 0xFF);
      for (int y = by; y < by + 6; ++y) {
        for (int x = bx; x < bx + 6; ++x) image.setPixel(x, y, colour);
      }
    }
  }
  return image;
}

// Wraps the bytes of a built result file so they can be compared with a file read back from disk.
QByteArray bytesOf(const std::vector<std::uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// Each test gets a fresh temporary directory holding in.png, the 300 x 150 block picture that Qt
// saves as PNG from the name's suffix.
class RenderSize : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(blocks().save(path("in.png")));
  }
  QString path(const char* name) const { return dir_.filePath(name); }

  QTemporaryDir dir_;
};

// fit and size are passed to readSourcePicture to rebuild what the run should write. speed must be
// the speed the run uses. The case with no --speed holds 5, so the run must take 5 by default.
struct SizeCase {
  const char* name;
  QStringList arguments;
  PictureFit fit;
  ModelSize size;
  int speed;
  const char* notice;  // what standard error says of the fit; empty: nothing
};

// Joins the fixture's directory with one SizeCase per instantiation.
class RenderAtASize : public RenderSize, public testing::WithParamInterface<SizeCase> {};

// Every picture written has the model's size: the perceived and displayed pictures as the
// definition makes them from the source that the fit takes, which --source writes.
TEST_P(RenderAtASize, WritesTheModelsPicturesAtThatSize) {
  const SizeCase& c = GetParam();
  // One run writes all three pictures: the fitted source, the displayed picture and the perceived
  // picture as OUTPUT.
  const auto run =
      runRender(c.arguments + QStringList{"--source", path("source.bmp"), "--displayed",
                                          path("displayed.png"), path("in.png"), path("out.bmp")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // An empty notice requires a silent standard error. A notice needs only to appear somewhere in
  // it.
  if (std::strlen(c.notice) == 0) {
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
  } else {
    EXPECT_TRUE(run.err.contains(c.notice)) << run.err.toStdString();
  }
  // The expected pictures come from the library itself: the same fit and size, then motion with
  // transitionTableFor({7, 8}). That table must be the one the run uses when no --gray-gray or
  // --black-gray is given.
  const SourcePicture source = readSourcePicture(path("in.png").toStdString(), c.fit, c.size);
  const PlaneSize size = source.planes.size();
  PicturePlanes displayed, perceived;
  literal::simulateMotion(source.planes, transitionTableFor({7, 8}), c.speed, 0, 100, displayed,
                          perceived);
  const QByteArray out = fileContents(path("out.bmp"));
  // A 24-bit BMP is a 54-byte header plus rows of 3 bytes per pixel, each padded to a multiple of
  // 4. For 401 x 203, (1203 + 3) / 4 * 4 = 1204 bytes a row, so 54 + 203 * 1204 = 244466.
  EXPECT_EQ(out.size(), 54 + size.height * ((3 * size.width + 3) / 4 * 4));
  // Byte for byte, so the header fields and the row padding must match buildResultFile too.
  EXPECT_EQ(out, bytesOf(buildResultFile(perceived)));
  EXPECT_EQ(fileContents(path("source.bmp")), bytesOf(buildResultFile(source.planes)));
  const QImage displayedPicture(path("displayed.png"));
  // The loaded PNG is converted first, so that the format Qt picks when it reads the file does not
  // enter the comparison.
  EXPECT_EQ(displayedPicture.convertToFormat(QImage::Format_RGB32), imageOfPlanes(displayed));
}

// Native has no size: the model takes the picture's own 300 x 150. The top-left cases expect a
// notice when the size is smaller or larger than the picture. Cover and contain expect none.
// CapitalX checks the --name=value form and an upper-case X. OnePixel is the smallest model.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RenderAtASize,
    testing::Values(
        SizeCase{"Native",
                 {"--size", "native", "--speed", "16"},
                 PictureFit::TopLeft,
                 ModelSize{std::nullopt},
                 16,
                 ""},
        SizeCase{"TopLeftOfALargerPicture",
                 {"--size", "64x33"},
                 PictureFit::TopLeft,
                 ModelSize{PlaneSize{64, 33}},
                 5,
                 "is 300 x 150; the model uses its top-left 64 x 33 (see --fit and --size)\n"},
        SizeCase{"WhiteBeyondASmallerPicture",
                 {"--size", "401x203", "--speed", "13"},
                 PictureFit::TopLeft,
                 ModelSize{PlaneSize{401, 203}},
                 13,
                 "is 300 x 150; the model uses its top-left 401 x 203, white beyond its edges"},
        SizeCase{"Cover",
                 {"--size", "120x80", "--fit", "cover", "--speed", "120"},
                 PictureFit::Cover,
                 ModelSize{PlaneSize{120, 80}},
                 120,
                 ""},
        SizeCase{"Contain",
                 {"--size", "120x80", "--fit", "contain", "--speed", "1"},
                 PictureFit::Contain,
                 ModelSize{PlaneSize{120, 80}},
                 1,
                 ""},
        SizeCase{"CapitalX",
                 {"--size=31X7", "--speed=31", "--fit=cover"},
                 PictureFit::Cover,
                 ModelSize{PlaneSize{31, 7}},
                 31,
                 ""},
        SizeCase{"OnePixel",
                 {"--size", "1x1", "--speed", "1", "--fit", "cover"},
                 PictureFit::Cover,
                 ModelSize{PlaneSize{1, 1}},
                 1,
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

// 200 x 100 is the size used without --size. Its BMP is 54 + 100 * 600 = 60054 bytes, since 600
// bytes a row needs no padding. Giving that size must change neither the file nor standard error.
TEST_F(RenderSize, TheWindowsSizeGivenKeepsTheBytesOfARunWithoutIt) {
  const auto plain = runRender({path("in.png"), path("plain.bmp")});
  const auto sized = runRender({"--size", "200x100", path("in.png"), path("sized.bmp")});
  ASSERT_EQ(plain.exitCode, 0);
  ASSERT_EQ(sized.exitCode, 0);
  EXPECT_EQ(fileContents(path("plain.bmp")).size(), 60054);
  EXPECT_EQ(fileContents(path("plain.bmp")), fileContents(path("sized.bmp")));
  EXPECT_EQ(plain.err, sized.err);
}

// --size native avoids the fit notice, so any output on standard error would be progress. Run by
// runRender, away from a terminal, neither run may print any. --quiet must not touch the picture.
TEST_F(RenderSize, QuietChangesNoPictureAndOffATerminalNothingShowsProgress) {
  const auto plain = runRender({"--size", "native", path("in.png"), path("plain.png")});
  const auto quiet = runRender({"--quiet", "--size", "native", path("in.png"), path("quiet.png")});
  ASSERT_EQ(plain.exitCode, 0);
  ASSERT_EQ(quiet.exitCode, 0);
  EXPECT_TRUE(plain.err.isEmpty()) << plain.err.toStdString();
  EXPECT_TRUE(quiet.err.isEmpty()) << quiet.err.toStdString();
  EXPECT_EQ(fileContents(path("plain.png")), fileContents(path("quiet.png")));
}

// The perceived picture of a tile lies in the sheet pixel for pixel, at the sheet's size.
TEST_F(RenderSize, ASheetsTilesHaveTheModelsSize) {
  // Without --zoom, each tile should appear in the sheet at exactly the model's 90 x 40.
  const auto run = runRender({"--sheet", path("sheet.png"), "--size", "90x40", "--fit", "cover",
                              "--speed", "3,40", path("in.png")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // Converted so that the tile comparison below sees one pixel format.
  const QImage sheet = QImage(path("sheet.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(sheet.isNull());
  const SourcePicture source =
      readSourcePicture(path("in.png").toStdString(), PictureFit::Cover, {PlaneSize{90, 40}});
  for (const int speed : {3, 40}) {
    PicturePlanes displayed, perceived;
    literal::simulateMotion(source.planes, transitionTableFor({7, 8}), speed, 0, 100, displayed,
                            perceived);
    const QImage tile = imageOfPlanes(perceived);
    bool found = false;
    // Every 90 x 40 window of the sheet is tried in turn. No layout is assumed, only that the tile
    // lies somewhere whole.
    for (int y = 0; y + 40 <= sheet.height() && !found; ++y) {
      for (int x = 0; x + 90 <= sheet.width() && !found; ++x) {
        found = sheet.copy(x, y, 90, 40) == tile;
      }
    }
    EXPECT_TRUE(found) << "speed " << speed;
  }
}

// A picture the reader takes but the model cannot at its own size: a file error that says which
// limit, and the same picture fitted to a size within the limits works.
TEST_F(RenderSize, APictureBeyondTheModelsLimitsIsTakenOnlyFitted) {
  // One column past the width limit of 16384, and two rows so that it is a real picture.
  QImage wide(16385, 2, QImage::Format_RGB32);
  wide.fill(qRgb(10, 200, 30));
  ASSERT_TRUE(wide.save(path("wide.png")));
  // Exit code 1, a file error rather than usage 2: the limit depends on the picture, so it is
  // found only after reading it.
  const auto native = runRender({"--size", "native", path("wide.png"), path("out.bmp")});
  EXPECT_EQ(native.exitCode, 1);
  EXPECT_EQ(native.err, "tftsim-render: cannot take " + path("wide.png").toUtf8() +
                            " at its own size: the width must be 1..16384, not 16385\n");
  EXPECT_FALSE(QFile::exists(path("out.bmp")));
  // Fitted to 1000 x 2, the same file is within the limits.
  const auto fitted =
      runRender({"--size", "1000x2", "--fit", "cover", path("wide.png"), path("out.bmp")});
  EXPECT_EQ(fitted.exitCode, 0) << fitted.err.toStdString();
  // 1000 pixels take 3000 bytes a row, already a multiple of 4, so 54 + 2 * 3000.
  EXPECT_EQ(fileContents(path("out.bmp")).size(), 54 + 2 * 3000);
}

// Describes one command line that must be refused, and the words that must begin its error line.
struct RefusalCase {
  const char* name;
  QStringList arguments;  // before INPUT
  const char* message;    // the start of the line after "tftsim-render: "
  const char* also;       // further on the line; may be empty
};

// Joins the fixture's directory with one RefusalCase per instantiation.
class RenderSizeRefusals : public RenderSize, public testing::WithParamInterface<RefusalCase> {};

// Sizes, speeds and sheets beyond the limits are usage errors, found before the picture is read
// (a missing picture would exit 1) except where they depend on the picture's own size.
TEST_P(RenderSizeRefusals, AreUsageErrorsThatSayWhichLimit) {
  const RefusalCase& c = GetParam();
  // Only native cases depend on the picture, so only they get a real input. The others name a file
  // that does not exist, so a check made after reading would exit 1, not 2.
  const bool native = c.arguments.contains("native");
  const QString input = native ? path("in.png") : path("missing.png");
  QStringList arguments = c.arguments;
  // SHEET in a case stands for the sheet's path in this test's directory.
  arguments.replaceInStrings("SHEET", path("sheet.png"));
  arguments << input;
  // A sheet run takes no OUTPUT. A run without one needs it.
  if (!arguments.contains("--sheet")) arguments << path("out.bmp");
  const auto run = runRender(arguments);
  EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
  EXPECT_TRUE(run.err.startsWith(QByteArray("tftsim-render: ") + c.message))
      << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(c.also)) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("Usage: tftsim-render"));
  // A refused run must create neither output.
  EXPECT_FALSE(QFile::exists(path("out.bmp")));
  EXPECT_FALSE(QFile::exists(path("sheet.png")));
}

// TooManyPixels: 8001 * 5000 = 40005000, just over 40000000. PastTheWindowsWidth relies on the 200
// default width. SheetPastThePngSide lays three 16384-wide tiles across, 49152 in all, over 32768.
// Sheet cases check only the message's start and a later part, because the size in between is not
// fixed here.
INSTANTIATE_TEST_SUITE_P(
    Limits, RenderSizeRefusals,
    testing::Values(
        RefusalCase{
            "NoSize", {"--size", ""}, "--size must be WxH (as 3840x2160) or native, not ''", ""},
        RefusalCase{"NoHeight", {"--size", "640x"}, "--size must be WxH", "not '640x'"},
        RefusalCase{"Signed", {"--size", "-640x480"}, "--size must be WxH", ""},
        RefusalCase{"ThreeSides", {"--size", "3x4x5"}, "--size must be WxH", ""},
        RefusalCase{"NativeMisspelt", {"--size", "Native"}, "--size must be WxH", ""},
        RefusalCase{"NoColumns",
                    {"--size", "0x100"},
                    "--size 0x100: the width must be 1..16384, not 0",
                    ""},
        RefusalCase{"TooTall",
                    {"--size", "100x16385"},
                    "--size 100x16385: the height must be 1..16384, not 16385",
                    ""},
        RefusalCase{"TooManyPixels",
                    {"--size", "8001x5000"},
                    "--size 8001x5000: 8001 x 5000 is 40005000 pixels, over the 40,000,000",
                    ""},
        RefusalCase{"PastTheFastest",
                    {"--speed", "1001", "--size", "2000x10"},
                    "--speed must be 1..1000, not 1001",
                    ""},
        RefusalCase{"PastTheWindowsWidth",
                    {"--speed", "201"},
                    "--speed must be at most the model's width, 200, not 201 (see --size)",
                    ""},
        RefusalCase{"PastTheWidthGiven",
                    {"--size", "50x50", "--speed", "51"},
                    "--speed must be at most the model's width, 50, not 51",
                    ""},
        RefusalCase{"PastThePicturesOwnWidth",
                    {"--size", "native", "--speed", "301"},
                    "--speed must be at most the model's width, 300, not 301",
                    ""},
        RefusalCase{"PastTheHeightGivenMovingDown",
                    {"--size", "300x20", "--direction", "down", "--speed", "21"},
                    "--speed must be at most the model's height, 20, when it moves down, not 21",
                    ""},
        RefusalCase{"PastThePicturesOwnHeightMovingUp",
                    {"--size", "native", "--direction", "up", "--speed", "151"},
                    "--speed must be at most the model's height, 150, when it moves up, not 151",
                    ""},
        RefusalCase{
            "SheetSpeedPastTheHeight",
            {"--sheet", "SHEET", "--size", "90x40", "--speed", "3,41", "--direction", "right,down"},
            "--speed must be at most the model's height, 40, when it moves down, not 41",
            ""},
        RefusalCase{"NoSuchDirection",
                    {"--direction", "sideways"},
                    "--direction must be right|left|down|up, not 'sideways'",
                    ""},
        RefusalCase{"SheetDirectionTwice",
                    {"--sheet", "SHEET", "--direction", "down,up,down"},
                    "--direction names down twice",
                    ""},
        RefusalCase{"SheetSpeedPastTheWidth",
                    {"--sheet", "SHEET", "--size", "90x40", "--speed", "3,91"},
                    "--speed must be at most the model's width, 90, not 91",
                    ""},
        RefusalCase{"SheetPastThePngSide",
                    {"--sheet", "SHEET", "--size", "16384x100", "--speed", "1-3"},
                    "the sheet would be ",
                    " wider than the 32,768 a side of the largest PNG written here; give fewer "
                    "values, a smaller --zoom or a smaller --size"},
        RefusalCase{"SheetPastThePngPixels",
                    {"--sheet", "SHEET", "--size", "8000x5000"},
                    "the sheet would be ",
                    " more than the 67,108,864 of the largest PNG"}),
    [](const auto& info) { return std::string(info.param.name); });

// A signal while large pictures are written ends the run as the signal would, with every output
// as it was and no hidden file beside them; the hidden file that an earlier run ended by SIGKILL
// left there is removed too.
class RenderInterrupted : public RenderSize, public testing::WithParamInterface<int> {};

// Every output already exists with known contents, so a partly written file would show as a
// change.
TEST_P(RenderInterrupted, LeavesThePreviousFilesAndNoHiddenOnes) {
  const QStringList outputs{"out.bmp", "displayed.bmp", "source.bmp"};
  for (const QString& name : outputs) {
    test::writeFile(dir_.filePath(name), "previous " + name.toUtf8());
  }
  // The child exits at once and is reaped. Its pid then names no live process, like a run ended by
  // SIGKILL.
  const pid_t gone = fork();
  if (gone == 0) {
    _exit(0);
  }
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  // A temporary file in that pid's name, which the interrupted run is expected to remove.
  const QString abandoned = QString(".tftsim-%1-1.tmp").arg(gone);
  test::writeFile(dir_.filePath(abandoned), "left by a process that is gone");

  // Spawned directly rather than through runRender, to get its pid and signal it mid-run. 3840 x
  // 2160 makes the writes large enough to be caught in progress.
  const std::vector<std::string> arguments{TFTSIM_RENDER_PATH,
                                           "--size",
                                           "3840x2160",
                                           path("in.png").toStdString(),
                                           path("out.bmp").toStdString(),
                                           "--displayed",
                                           path("displayed.bmp").toStdString(),
                                           "--source",
                                           path("source.bmp").toStdString()};
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  // Standard error goes to /dev/null, so no pipe is left unread while the test waits.
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t run = 0;
  ASSERT_EQ(posix_spawn(&run, argv[0], &quiet, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&quiet);

  // Only the run's own temporary files count, not the abandoned one, which has a different pid.
  const QString ownTemporary = QString(".tftsim-%1-*.tmp").arg(run);
  const auto writing = [&] {
    return !QDir(dir_.path()).entryList({ownTemporary}, QDir::Files | QDir::Hidden).isEmpty();
  };
  // Polls every millisecond, up to 60000 times, until a temporary file of the run appears, meaning
  // it is writing.
  for (int i = 0; i < 60000 && !writing(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(writing());
  // The signal arrives while that file exists.
  kill(run, GetParam());
  int status = 0;
  ASSERT_EQ(waitpid(run, &status, 0), run);
  // The run must end by the same signal, not by a normal exit after cleaning up.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;

  // Hidden files are listed too. Exactly the four named files may remain: neither the run's
  // temporary file nor the abandoned one.
  QStringList left = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
  left.sort();
  EXPECT_EQ(left, (QStringList{"displayed.bmp", "in.png", "out.bmp", "source.bmp"}));
  for (const QString& name : outputs) {
    EXPECT_EQ(fileContents(dir_.filePath(name)), "previous " + name.toUtf8());
  }
}

// Each signal gets a readable name as its test name.
INSTANTIATE_TEST_SUITE_P(Signals, RenderInterrupted, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == SIGINT    ? "Interrupt"
                                  : info.param == SIGTERM ? "Terminate"
                                                          : "HangUp";
                         });

}  // namespace
}  // namespace tftsim
