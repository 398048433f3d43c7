/*
 * Paints the eight analytical test patterns on the canvas from painting.h. Widths and heights are
 * divided with partStart, so unequal parts still fill the picture exactly, and all text goes
 * through sampleFont. The thin lines are set pixel by pixel by plotLine, so neither antialiasing
 * nor pen settings decide which pixels they cover. Where a picture mixes QPainter fills with
 * setPixelColor, the painter is ended first.
 */
#include "test_patterns.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "painting.h"

namespace tftsim {

namespace {

const QColor kBlack = gray(0);
const QColor kWhite = gray(255);

struct TextLine {
  const char* text;
  int pixelSize;
  TextLook look;
  bool bold;
};

/// Lines of text in a band 50 pixels high, the spare rows spread below each line; the fonts'
/// ascents already leave room above the first.
void drawTextLines(QPainter& painter, int top, QColor ink, const std::array<TextLine, 3>& lines) {
  painter.setPen(ink);
  std::array<QFont, 3> fonts;
  // All three fonts are measured first, because the gap depends on their total height.
  int textHeight = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    fonts[i] = sampleFont(lines[i].pixelSize, lines[i].look, lines[i].bold);
    const QFontMetrics metrics(fonts[i]);
    textHeight += metrics.ascent() + metrics.descent();
  }
  // The spare rows are shared equally, rounded down, and the gap is never negative. If the lines
  // take 41 rows, the 9 spare rows give a gap of 3 under each line.
  const int gap = std::max(0, (50 - textHeight) / static_cast<int>(lines.size()));
  int y = top;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    painter.setFont(fonts[i]);
    const QFontMetrics metrics(fonts[i]);
    // drawText puts the baseline at y, so the ascent is added before drawing and the descent
    // after.
    y += metrics.ascent();
    painter.drawText(4, y, QString::fromUtf8(lines[i].text));
    y += metrics.descent() + gap;
  }
}

/// A one-pixel line from one point to another, set pixel by pixel so no painter settings decide
/// which pixels it covers.
void plotLine(QImage& picture, QPoint from, QPoint to, QColor colour) {
  const int dx = to.x() - from.x();
  const int dy = to.y() - from.y();
  // Taking the longer axis as the step count moves each step at most one pixel on either axis, so
  // the line has no holes. Equal endpoints give a single pixel.
  const int steps = std::max(std::abs(dx), std::abs(dy));
  for (int i = 0; i <= steps; ++i) {
    const double t = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
    picture.setPixelColor(static_cast<int>(std::lround(from.x() + dx * t)),
                          static_cast<int>(std::lround(from.y() + dy * t)), colour);
  }
}

/// One half of the thin-lines picture: vertical lines closing up from the left, horizontal lines
/// in the middle, and a fan of lines at 10 to 80 degrees on the right.
void drawLineSet(QImage& picture, int top, QColor background, QColor ink) {
  QPainter painter(&picture);
  painter.fillRect(0, top, kPictureWidth, 50, background);
  painter.end();

  // Gaps that grow by one pixel from line to line, from touching to well apart.
  constexpr std::array kOffsets{0, 2, 5, 9, 14, 20, 27, 35, 44};
  for (int offset : kOffsets) {
    plotLine(picture, {4 + offset, top + 3}, {4 + offset, top + 46}, ink);
  }
  for (int offset : kOffsets) {
    // Offset 44 is left out of the rows, because row top + 47 would fall outside the vertical
    // lines' span of top + 3 to top + 46.
    if (offset <= 43) {
      plotLine(picture, {66, top + 3 + offset}, {129, top + 3 + offset}, ink);
    }
  }
  const QPoint origin(140, top + 46);
  constexpr double kInnerRadius = 6.0;
  for (int degrees = 10; degrees <= 80; degrees += 10) {
    const double angle = degrees * std::numbers::pi / 180.0;
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    // The ray runs until it leaves the box up to column 195 and row top + 3.
    const double reach = std::min((195 - origin.x()) / cosine, (origin.y() - (top + 3)) / sine);
    // Each ray starts 6 pixels out from the origin, so the eight rays do not merge into a blot
    // there.
    const QPoint start(static_cast<int>(std::lround(origin.x() + kInnerRadius * cosine)),
                       static_cast<int>(std::lround(origin.y() - kInnerRadius * sine)));
    const QPoint end(static_cast<int>(std::lround(origin.x() + reach * cosine)),
                     static_cast<int>(std::lround(origin.y() - reach * sine)));
    plotLine(picture, start, end, ink);
  }
}

}  // namespace

QImage barsPicture() {
  // A 16-pixel column at the left holds each band's label, and the bars start after it.
  constexpr int kLabelWidth = 16;
  constexpr std::array kWidths{1, 2, 4, 8, 16, 32};
  QImage picture = blankPicture(gray(128));
  QPainter painter(&picture);
  painter.setFont(sampleFont(10, TextLook::crisp));
  painter.setPen(kBlack);
  for (int band = 0; band < static_cast<int>(kWidths.size()); ++band) {
    const int top = partStart(band, kWidths.size(), kPictureHeight);
    const int height = partStart(band + 1, kWidths.size(), kPictureHeight) - top;
    const int width = kWidths[band];
    for (int x = kLabelWidth; x < kPictureWidth; x += width) {
      // Bars alternate counting from the label column, so every band starts with white.
      const bool white = (x - kLabelWidth) / width % 2 == 0;
      // The last bar is cut at the right edge. With 32-pixel bars, it starts at column 176 and is
      // 24 wide.
      painter.fillRect(x, top, std::min(width, kPictureWidth - x), height, white ? kWhite : kBlack);
    }
    painter.drawText(QRect(0, top, kLabelWidth, height), Qt::AlignCenter, QString::number(width));
  }
  return picture;
}

QImage levelBandsPicture() {
  constexpr std::array kLevels{0, 51, 102, 153, 204, 255};
  constexpr int kBands = kLevels.size();
  QImage picture = blankPicture(kBlack);
  QPainter painter(&picture);
  painter.setFont(sampleFont(10, TextLook::crisp));
  for (int band = 0; band < kBands; ++band) {
    // Divides the 200 columns into six bands of 33, 34, 33, 33, 34 and 33.
    const int left = partStart(band, kBands, kPictureWidth);
    const int width = partStart(band + 1, kBands, kPictureWidth) - left;
    const int rising = kLevels[band];
    // The lower half runs the levels in reverse, so each level meets its opposite at row 50: 0
    // above 255, and 51 above 204.
    const int falling = kLevels[kBands - 1 - band];
    painter.fillRect(left, 0, width, 50, gray(rising));
    painter.fillRect(left, 50, width, 50, gray(falling));
    // Labels sit at the outer edges, leaving the meeting of the halves clean.
    painter.setPen(rising < 128 ? kWhite : kBlack);
    painter.drawText(QRect(left, 2, width, 12), Qt::AlignCenter, QString::number(rising));
    painter.setPen(falling < 128 ? kWhite : kBlack);
    painter.drawText(QRect(left, 86, width, 12), Qt::AlignCenter, QString::number(falling));
  }
  return picture;
}

QImage darkRangePicture() {
  constexpr int kSteps = 11;
  constexpr int kStepLevels = 4;
  constexpr int kTopLevel = (kSteps - 1) * kStepLevels;
  QImage picture = blankPicture(kBlack);
  QPainter painter(&picture);
  painter.setFont(sampleFont(10, TextLook::crisp));
  painter.setPen(gray(150));
  for (int step = 0; step < kSteps; ++step) {
    const int left = partStart(step, kSteps, kPictureWidth);
    const int width = partStart(step + 1, kSteps, kPictureWidth) - left;
    painter.fillRect(left, 0, width, 60, gray(step * kStepLevels));
    painter.drawText(QRect(left, 86, width, 12), Qt::AlignCenter,
                     QString::number(step * kStepLevels));
  }
  for (int x = 0; x < kPictureWidth; ++x) {
    // The ramp spreads 0 to 40 over the 200 columns. Column 100 gives 20.1, which rounds to 20,
    // and column 199 gives 40.
    const int level = static_cast<int>(std::lround(x * kTopLevel / (kPictureWidth - 1.0)));
    painter.fillRect(x, 60, 1, 24, gray(level));
  }
  return picture;
}

QImage textPicture() {
  QImage picture = blankPicture(kWhite);
  QPainter painter(&picture);
  // The lower half is blackened first, so the second block's white text lands on black.
  painter.fillRect(0, 50, kPictureWidth, 50, kBlack);
  drawTextLines(painter, 0, kBlack,
                {{{"Motion blur", 17, TextLook::smooth, true},
                  {"The quick brown fox jumps", 12, TextLook::smooth, false},
                  {"over the lazy dog. 0123456789", 10, TextLook::crisp, false}}});
  drawTextLines(painter, 50, kWhite,
                {{{"Sharp or smeared?", 15, TextLook::smooth, true},
                  {"Pack my box with five dozen", 10, TextLook::smooth, false},
                  {"liquor jugs. 9876543210", 10, TextLook::crisp, false}}});
  return picture;
}

QImage colourBarsPicture() {
  const std::array colours{kWhite,
                           QColor(255, 255, 0),
                           QColor(0, 255, 255),
                           QColor(0, 255, 0),
                           QColor(255, 0, 255),
                           QColor(255, 0, 0),
                           QColor(0, 0, 255),
                           kBlack};
  constexpr int kBars = colours.size();
  constexpr int kSplit = 67;
  QImage picture = blankPicture(kBlack);
  QPainter painter(&picture);
  for (int bar = 0; bar < kBars; ++bar) {
    const int left = partStart(bar, kBars, kPictureWidth);
    const int width = partStart(bar + 1, kBars, kPictureWidth) - left;
    painter.fillRect(left, 0, width, kSplit, colours[bar]);
    // Below row 67 the order is reversed, so black sits under white and blue under yellow.
    painter.fillRect(left, kSplit, width, kPictureHeight - kSplit, colours[kBars - 1 - bar]);
  }
  return picture;
}

QImage checkerboardPicture() {
  constexpr std::array kCells{1, 2, 4, 10, 20};
  constexpr int kRegions = kCells.size();
  QImage picture = blankPicture(kBlack);
  for (int region = 0; region < kRegions; ++region) {
    // Five regions of 40 columns each. The 20-pixel cells make two per row, and the 1-pixel cells
    // make forty.
    const int left = partStart(region, kRegions, kPictureWidth);
    const int right = partStart(region + 1, kRegions, kPictureWidth);
    const int cell = kCells[region];
    for (int x = left; x < right; ++x) {
      for (int y = 0; y < kPictureHeight; ++y) {
        // Parity counts from the region's own left edge, so each region's top-left cell is white
        // whatever its cell size.
        if (((x - left) / cell + y / cell) % 2 == 0) {
          picture.setPixelColor(x, y, kWhite);
        }
      }
    }
  }
  return picture;
}

QImage thinLinesPicture() {
  QImage picture = blankPicture(kWhite);
  // Black lines on white in the upper half, and white lines on black in the lower half.
  drawLineSet(picture, 0, kWhite, kBlack);
  drawLineSet(picture, 50, kBlack, kWhite);
  return picture;
}

QImage gradientsPicture() {
  constexpr int kBands = 5;
  QImage picture = blankPicture(kBlack);
  QPainter painter(&picture);
  for (int x = 0; x < kPictureWidth; ++x) {
    // t runs from 0 at the first column to 1 at the last, so the level reaches exactly 255 at
    // column 199.
    const double t = x / (kPictureWidth - 1.0);
    const int level = static_cast<int>(std::lround(t * 255));
    const std::array<QColor, kBands> colours{gray(level), QColor(level, 0, 0), QColor(0, level, 0),
                                             QColor(0, 0, level),
                                             QColor::fromHsvF(std::min(t, 0.9999), 1.0, 1.0)};
    for (int band = 0; band < kBands; ++band) {
      const int top = partStart(band, kBands, kPictureHeight);
      painter.fillRect(x, top, 1, partStart(band + 1, kBands, kPictureHeight) - top, colours[band]);
    }
  }
  return picture;
}

}  // namespace tftsim
