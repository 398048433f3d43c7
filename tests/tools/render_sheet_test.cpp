// tftsim-render --sheet run as a process: every tile is exactly what a separate run writes, in a
// grid with speeds across and settings down; the lists and the limits are usage errors.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <optional>
#include <vector>

#include "render_process.h"
#include "support/picture_files.h"

namespace tftsim {
namespace {

using test::decodedFile;
using test::runRender;

// Where the picture lies in the sheet, pixel for pixel: searched, not taken from the layout, so
// that the test trusts nothing of the program's geometry.
std::optional<QPoint> find(const QImage& sheet, const QImage& tile) {
  const auto rowBytes = static_cast<std::size_t>(tile.width()) * 4;
  for (int y = 0; y + tile.height() <= sheet.height(); ++y) {
    for (int x = 0; x + tile.width() <= sheet.width(); ++x) {
      if (std::memcmp(sheet.constScanLine(y) + std::size_t{4} * x, tile.constScanLine(0),
                      rowBytes) != 0) {
        continue;
      }
      bool all = true;
      for (int row = 1; row < tile.height() && all; ++row) {
        all = std::memcmp(sheet.constScanLine(y + row) + std::size_t{4} * x,
                          tile.constScanLine(row), rowBytes) == 0;
      }
      if (all) {
        return QPoint(x, y);
      }
    }
  }
  return std::nullopt;
}

// Each pixel repeated k x k times: what zoom k must give.
QImage repeated(const QImage& image, int k) {
  QImage result(image.width() * k, image.height() * k, QImage::Format_RGB32);
  for (int y = 0; y < result.height(); ++y) {
    for (int x = 0; x < result.width(); ++x) result.setPixel(x, y, image.pixel(x / k, y / k));
  }
  return result;
}

// A picture whose every tile differs from every other: sharp edges of all levels.
QImage picture() {
  QImage image(200, 100, QImage::Format_RGB32);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      image.setPixel(x, y, qRgb(((x / 9) % 2) * 255, (x * 13 + y * 7) % 256, ((y / 5) % 3) * 120));
    }
  }
  return image;
}

bool darkPixelIn(const QImage& sheet, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (qGray(sheet.pixel(x, y)) < 160) return true;
    }
  }
  return false;
}

class RenderSheet : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    test::writeFile(path("in.png"), test::encodeWithQt(picture(), "png"));
  }
  QString path(const QString& name) const { return dir_.filePath(name); }

  // The tile of one setting, as a separate run writes it; without a duty unless one is given.
  QImage separateRender(int speed, int grayGray, int blackGray, const QString& duty = {},
                        const QString& overdrive = {}) {
    const QString out = path(QString("tile-%1-%2-%3-%4-%5.png")
                                 .arg(speed)
                                 .arg(grayGray)
                                 .arg(blackGray)
                                 .arg(duty, overdrive));
    QStringList arguments{"--speed",      QString::number(speed),
                          "--gray-gray",  QString::number(grayGray),
                          "--black-gray", QString::number(blackGray)};
    if (!duty.isEmpty()) {
      arguments << "--duty" << duty;
    }
    if (!overdrive.isEmpty()) {
      arguments << "--overdrive" << overdrive;
    }
    const auto run = runRender(arguments << path("in.png") << out);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return decodedFile(out);
  }

  QTemporaryDir dir_;
};

struct TileAt {
  int speed, grayGray, blackGray;
  QPoint at;
};

TEST_F(RenderSheet, TilesAreSeparateRendersInAGridOfSpeedsAcrossAndSettingsDown) {
  for (const int zoom : {1, 3}) {
    SCOPED_TRACE(zoom);
    const auto run = runRender({"--sheet", path("sheet.png"), "--speed", "1,4,9", "--gray-gray",
                                "3,12", "--black-gray", "8", "--zoom", QString::number(zoom),
                                "--source", path("source.png"), path("in.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    const QImage sheet = decodedFile(path("sheet.png"));
    ASSERT_FALSE(sheet.isNull());

    const std::optional<QPoint> source =
        find(sheet, repeated(decodedFile(path("source.png")), zoom));
    ASSERT_TRUE(source) << "the source tile";
    std::vector<TileAt> tiles;
    for (const int grayGray : {3, 12}) {
      for (const int speed : {1, 4, 9}) {
        const std::optional<QPoint> at =
            find(sheet, repeated(separateRender(speed, grayGray, 8), zoom));
        ASSERT_TRUE(at) << "speed " << speed << ", Gray-Gray " << grayGray;
        tiles.push_back({speed, grayGray, 8, *at});
        // Its label, in the few rows under it.
        EXPECT_TRUE(darkPixelIn(sheet, QRect(at->x(), at->y() + 100 * zoom + 1, 200 * zoom, 14)))
            << "a label under speed " << speed << ", Gray-Gray " << grayGray;
      }
    }
    // Speeds across a row, settings down, the source above them all.
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      const QPoint at = tiles[i].at;
      EXPECT_GT(at.y(), source->y() + 100 * zoom);
      if (i % 3 > 0) {
        EXPECT_EQ(at.y(), tiles[i - 1].at.y());
        EXPECT_GT(at.x(), tiles[i - 1].at.x() + 200 * zoom - 1);
      } else if (i > 0) {
        EXPECT_EQ(at.x(), tiles[i - 3].at.x());
        EXPECT_GT(at.y(), tiles[i - 3].at.y() + 100 * zoom - 1);
      }
    }
  }
}

// Hold against strobe in one sheet: each duty's tile is a separate run with that --duty, the duties
// down under each speed, or across when the speed has one value.
TEST_F(RenderSheet, DutyTilesAreSeparateRendersWithTheirDuty) {
  const QStringList duties{"100", "50", "12.5"};
  const auto run = runRender(
      {"--sheet", path("sheet.png"), "--speed", "4,9", "--duty", duties.join(','), path("in.png")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QImage sheet = decodedFile(path("sheet.png"));
  std::vector<QPoint> places;
  for (const QString& duty : duties) {
    for (const int speed : {4, 9}) {
      const QImage tile = separateRender(speed, 7, 8, duty);
      // Each strobe shows: no tile of a duty is that of another.
      if (duty != "100") {
        EXPECT_NE(tile, separateRender(speed, 7, 8)) << speed << " at " << duty.toStdString();
      }
      const std::optional<QPoint> at = find(sheet, tile);
      ASSERT_TRUE(at) << "speed " << speed << " at " << duty.toStdString() << " %";
      places.push_back(*at);
    }
  }
  for (std::size_t i = 0; i < places.size(); i += 2) {
    EXPECT_EQ(places[i].y(), places[i + 1].y()) << "the speeds across";
    EXPECT_LT(places[i].x(), places[i + 1].x());
    if (i > 0) {
      EXPECT_EQ(places[i].x(), places[i - 2].x()) << "the duties down";
      EXPECT_GT(places[i].y(), places[i - 2].y() + 99);
    }
  }

  const auto across = runRender(
      {"--sheet", path("across.png"), "--speed", "8", "--duty", "100,25", path("in.png")});
  ASSERT_EQ(across.exitCode, 0) << across.err.toStdString();
  const QImage row = decodedFile(path("across.png"));
  const std::optional<QPoint> held = find(row, separateRender(8, 7, 8));
  const std::optional<QPoint> strobed = find(row, separateRender(8, 7, 8, "25"));
  ASSERT_TRUE(held);
  ASSERT_TRUE(strobed);
  EXPECT_EQ(held->y(), strobed->y());
  EXPECT_LT(held->x(), strobed->x());
}

// Off, Normal and Extreme side by side: each tile the run at its overdrive, a row each below
// the speeds across.
TEST_F(RenderSheet, OverdriveTilesAreSeparateRendersWithTheirOverdrive) {
  const QStringList overdrives{"0", "50", "200"};
  const auto run = runRender({"--sheet", path("sheet.png"), "--speed", "3,8", "--overdrive",
                              overdrives.join(','), path("in.png")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QImage sheet = decodedFile(path("sheet.png"));
  int previousRow = -1;
  for (const QString& overdrive : overdrives) {
    std::optional<QPoint> first;
    for (const int speed : {3, 8}) {
      const QImage tile = separateRender(speed, 7, 8, {}, overdrive);
      if (overdrive != "0") {
        EXPECT_NE(tile, separateRender(speed, 7, 8)) << speed << " at " << overdrive.toStdString();
      }
      const std::optional<QPoint> at = find(sheet, tile);
      ASSERT_TRUE(at) << "speed " << speed << " at " << overdrive.toStdString() << " %";
      if (first) {
        EXPECT_EQ(at->y(), first->y());
        EXPECT_GT(at->x(), first->x());
      }
      first = at;
    }
    EXPECT_GT(first->y(), previousRow);
    previousRow = first->y();
  }
  const auto bad = runRender({"--sheet", path("bad.png"), "--overdrive", "0,401", path("in.png")});
  EXPECT_EQ(bad.exitCode, 2);
}

// A duty of 100 % alone is the window's panel: the sheet is the one a run without --duty draws,
// labels and all, byte for byte.
TEST_F(RenderSheet, AFullDutyAloneDrawsTheSheetOfARunWithoutOne) {
  const QStringList settings{"--speed", "2,5", "--black-gray", "2,8", path("in.png")};
  ASSERT_EQ(runRender(QStringList{"--sheet", path("plain.png")} << settings).exitCode, 0);
  ASSERT_EQ(
      runRender(QStringList{"--sheet", path("full.png"), "--duty", "100.0"} << settings).exitCode,
      0);
  EXPECT_EQ(test::fileContents(path("full.png")), test::fileContents(path("plain.png")));
  // A single strobed duty is named on the sheet, so it is not that sheet.
  ASSERT_EQ(
      runRender(QStringList{"--sheet", path("half.png"), "--duty", "50"} << settings).exitCode, 0);
  EXPECT_FALSE(find(decodedFile(path("half.png")), separateRender(2, 7, 2)));
  EXPECT_TRUE(find(decodedFile(path("half.png")), separateRender(2, 7, 2, "50")));
}

// Speeds in pixels per second are the tiles of the speeds they come to at the run's rate, in the
// same places; only the labels differ, which give the pixels per second.
TEST_F(RenderSheet, SpeedsInPixelsPerSecondAreTheTilesOfTheirSpeeds) {
  struct Case {
    QStringList perSecond;
    QStringList perFrame;
    std::vector<int> speeds;
  };
  const Case cases[] = {
      {{"--pixels-per-second", "240,540"}, {"--speed", "4,9"}, {4, 9}},
      {{"--pixels-per-second", "576,1296", "--refresh-rate", "144"},
       {"--speed", "4,9", "--refresh-rate", "144"},
       {4, 9}},
      {{"--pixels-per-second", "359.64", "--refresh-rate", "59.94"},
       {"--speed", "6", "--refresh-rate", "59.94"},
       {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perSecond.join(' ').toStdString());
    const QStringList common{"--black-gray", "2,8", path("in.png")};
    auto run = runRender(QStringList{"--sheet", path("pps.png")} << c.perSecond << common);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = runRender(QStringList{"--sheet", path("ppf.png")} << c.perFrame << common);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage perSecond = decodedFile(path("pps.png"));
    const QImage perFrame = decodedFile(path("ppf.png"));
    EXPECT_NE(test::fileContents(path("pps.png")), test::fileContents(path("ppf.png")));
    for (const int speed : c.speeds) {
      for (const int blackGray : {2, 8}) {
        const QImage tile = separateRender(speed, 7, blackGray);
        const std::optional<QPoint> at = find(perSecond, tile);
        ASSERT_TRUE(at) << "speed " << speed << ", Black-Gray " << blackGray;
        EXPECT_EQ(at, find(perFrame, tile));
        EXPECT_TRUE(darkPixelIn(perSecond, QRect(at->x(), at->y() + 101, 200, 14)));
      }
    }
  }
}

// The first setting with several values runs across when speed has one.
TEST_F(RenderSheet, ASingleSpeedPutsTheSettingsAcross) {
  const auto run = runRender(
      {"--sheet", path("sheet.png"), "--speed", "6", "--gray-gray", "3-5", path("in.png")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QImage sheet = decodedFile(path("sheet.png"));
  std::vector<QPoint> places;
  for (const int grayGray : {3, 4, 5}) {
    const std::optional<QPoint> at = find(sheet, separateRender(6, grayGray, 8));
    ASSERT_TRUE(at);
    places.push_back(*at);
  }
  EXPECT_EQ(places[0].y(), places[1].y());
  EXPECT_EQ(places[1].y(), places[2].y());
  EXPECT_LT(places[0].x(), places[1].x());
  EXPECT_LT(places[1].x(), places[2].x());
}

// The picture is read once: a sheet of many tiles from standard input.
TEST_F(RenderSheet, AStreamIsReadOnceForAllTiles) {
  const auto run = runRender({"--sheet", path("sheet.png"), "--speed", "2,7", "-"},
                             test::fileContents(path("in.png")));
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QImage sheet = decodedFile(path("sheet.png"));
  EXPECT_TRUE(find(sheet, separateRender(2, 7, 8)));
  EXPECT_TRUE(find(sheet, separateRender(7, 7, 8)));
}

// With one value of each setting, OUTPUT and the sheet come from the same run.
TEST_F(RenderSheet, OneSettingMayAlsoWriteOutput) {
  const auto run = runRender({"--sheet", path("sheet.png"), "--speed", "3", "--table",
                              path("table.bin"), path("in.png"), path("out.png")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QImage tile = decodedFile(path("out.png"));
  EXPECT_EQ(tile, separateRender(3, 7, 8));
  EXPECT_TRUE(find(decodedFile(path("sheet.png")), tile));
  EXPECT_EQ(QFile(path("table.bin")).size(), 65536);
}

// Tiles shared over threads land where one thread puts them: the same file at every count,
// including fewer tiles than threads and more threads than the machine has.
TEST_F(RenderSheet, EveryThreadCountWritesTheSameSheet) {
  QByteArray first;
  for (const char* threads : {"1", "2", "3", "4096", ""}) {
    SCOPED_TRACE(threads);
    QStringList arguments{"--sheet", path("sheet.png"), "--speed", "1-7",         "--gray-gray",
                          "3,12",    "--black-gray",    "2-4",     "--overdrive", "0,50",
                          "--quiet"};
    if (*threads != '\0') arguments << "--threads" << threads;
    const auto run = runRender(arguments << path("in.png"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile file(path("sheet.png"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (first.isEmpty()) {
      first = bytes;
    } else {
      EXPECT_TRUE(bytes == first);
    }
  }
}

TEST_F(RenderSheet, ListsAndLimitsThatCannotBeAreUsageErrors) {
  struct Case {
    QStringList arguments;
    const char* message;
  };
  const QString sheet = path("sheet.png");
  const QString in = path("in.png");
  const Case cases[] = {
      {{"--sheet", sheet, "--speed", "1-", in}, "--speed needs a whole number 1..1000, not ''"},
      {{"--sheet", sheet, "--speed", "-3", in}, "--speed must be 1..1000, not -3"},
      {{"--sheet", sheet, "--speed", "5-2", in}, "--speed range 5-2 runs backwards"},
      {{"--sheet", sheet, "--speed", "1,,2", in}, "--speed needs a whole number 1..1000, not ''"},
      {{"--sheet", sheet, "--speed", "1-3,2", in}, "--speed names 2 twice"},
      {{"--sheet", sheet, "--speed", "0-3", in}, "--speed must be 1..1000, not 0"},
      {{"--sheet", sheet, "--gray-gray", "2-5", in}, "--gray-gray must be 3..12, not 2"},
      {{"--sheet", sheet, "--black-gray", "two", in},
       "--black-gray needs a whole number 2..11, not 'two'"},
      {{"--speed", "6.67", in, path("out.bmp")},
       "--speed needs a whole number 1..1000, not '6.67'"},
      {{"--speed", "99999999999999999999", in, path("out.bmp")},
       "--speed must be 1..1000, not 99999999999999999999"},
      {{"--sheet", sheet, "--zoom", "0", in}, "--zoom must be 1..8, not 0"},
      {{"--sheet", sheet, "--zoom", "9", in}, "--zoom must be 1..8, not 9"},
      {{"--zoom", "2", in, path("out.bmp")}, "--zoom applies only to a --sheet"},
      {{"--threads", "0", in, path("out.bmp")}, "--threads must be 1..4096, not 0"},
      {{"--threads", "all", in, path("out.bmp")},
       "--threads needs a whole number 1..4096, not 'all'"},
      {{"--speed", "1-3", in, path("out.bmp")},
       "--speed takes a list only with --sheet, not '1-3'"},
      {{"--gray-gray", "3,4", in, path("out.bmp")},
       "--gray-gray takes a list only with --sheet, not '3,4'"},
      {{"--sheet", sheet, "--speed", "1-2", in, path("out.bmp")},
       "with several settings, OUTPUT, --displayed and --table have no one picture to take"},
      {{"--sheet", sheet, "--black-gray", "2,3", "--table", path("t.bin"), in},
       "with several settings, OUTPUT, --displayed and --table have no one picture to take"},
      {{"--sheet", sheet}, "missing INPUT"},
      {{"--fit", "stretch", in, path("out.bmp")}, "--fit must be cover or contain, not 'stretch'"},
      {{"--duty", "0", in, path("out.bmp")}, "--duty must be 1..100, not 0"},
      {{"--duty", "101", in, path("out.bmp")}, "--duty must be 1..100, not 101"},
      {{"--duty", "0.5", in, path("out.bmp")}, "--duty must be 1..100, not 0.5"},
      {{"--duty", "half", in, path("out.bmp")}, "--duty needs a number, not 'half'"},
      {{"--duty", "50%", in, path("out.bmp")}, "--duty needs a number, not '50%'"},
      {{"--duty=", in, path("out.bmp")}, "--duty needs a number, not ''"},
      {{"--duty", "100,50", in, path("out.bmp")},
       "--duty takes a list only with --sheet, not '100,50'"},
      {{"--sheet", sheet, "--duty", "100,0", in}, "--duty must be 1..100, not 0"},
      {{"--sheet", sheet, "--duty", "50,50.0", in}, "--duty names 50 twice"},
      {{"--sheet", sheet, "--duty", "25-50", in}, "--duty needs a number, not '25-50'"},
      {{"--sheet", sheet, "--duty", "100,50", in, path("out.bmp")},
       "with several settings, OUTPUT, --displayed and --table have no one picture to take"},
      {{"--sheet", sheet, "--speed", "1-10", "--gray-gray", "3-12", "--black-gray", "2-11",
        "--duty", "100,50", in},
       "a sheet holds at most 1,000 tiles, one per combination; these lists make 2,000"},
      // 1,000 tiles at zoom 8 are far beyond the largest sheet: refused before any work.
      {{"--sheet", sheet, "--speed", "1-10", "--gray-gray", "3-12", "--black-gray", "2-11",
        "--zoom", "8", path("missing.png")},
       "the sheet would be "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const auto run = runRender(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith(QByteArray("tftsim-render: ") + c.message))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Usage: tftsim-render"));
    EXPECT_FALSE(QFile::exists(sheet));
  }
}

}  // namespace
}  // namespace tftsim
