/*
 * Computes every position of a contact sheet once, in the constructor, from the measured sizes of
 * its texts; the accessors then only offset from the stored tops, widths and heights. From the top
 * down come the title, the subtitle, the source tile with its label, the column headers, then the
 * rows of tiles. Every tile has a label under it, all of one shared height, and the row heads sit
 * to the left of the rows.
 */
#include "sheet_layout.h"

#include <QFontMetrics>
#include <algorithm>

#include "figure_style.h"

namespace tftsim {
namespace {

constexpr int kMargin = 16;
constexpr int kColumnGap = 12;
constexpr int kRowGap = 12;
constexpr int kLabelGap = 3;     // between a tile and its label
constexpr int kRowHeadGap = 12;  // between the row heads and the first column
constexpr int kTitleGap = 4;
constexpr int kSubtitleGap = 12;
constexpr int kHeaderGap = 4;

}  // namespace

SheetFonts sheetFonts() {
  return {figure::font(figure::kTitlePixels, true), figure::font(figure::kLabelPixels),
          figure::font(figure::kLabelPixels, true), figure::font(figure::kSmallPixels)};
}

SheetLayout::SheetLayout(const SheetTexts& texts, const SheetFonts& fonts, int columns, int rows,
                         int zoom, QSize picture)
    : tileSize_(picture * zoom) {
  const QFontMetrics titleMetrics(fonts.title);
  const QFontMetrics subtitleMetrics(fonts.subtitle);
  const QFontMetrics headerMetrics(fonts.header);
  const QFontMetrics labelMetrics(fonts.label);

  // Labels wrap at the tile's width; every label gets the height of the tallest.
  const QRect wrapArea(0, 0, tileSize_.width(), 1000);
  labelHeight_ = labelMetrics.boundingRect(wrapArea, kLabelFlags, texts.sourceLabel).height();
  for (const QString& label : texts.tileLabels) {
    labelHeight_ =
        std::max(labelHeight_, labelMetrics.boundingRect(wrapArea, kLabelFlags, label).height());
  }
  // The widest line of any row head sets the heads' column. With no row heads it stays 0, and
  // left_ then drops the gap as well.
  for (const QStringList& head : texts.rowHeads) {
    for (const QString& line : head) {
      rowHeadWidth_ = std::max(rowHeadWidth_, headerMetrics.horizontalAdvance(line));
    }
  }
  headerHeight_ = headerMetrics.height();
  left_ = kMargin + (rowHeadWidth_ > 0 ? rowHeadWidth_ + kRowHeadGap : 0);

  int y = kMargin;
  title_ = QRect(kMargin, y, titleMetrics.horizontalAdvance(texts.title), titleMetrics.height());
  y += title_.height() + kTitleGap;
  subtitle_ = QRect(kMargin, y, subtitleMetrics.horizontalAdvance(texts.subtitle),
                    subtitleMetrics.height());
  y += subtitle_.height() + kSubtitleGap;
  sourceTile_ = QRect(QPoint(left_, y), tileSize_);
  // The source tile, its label and a row gap all come before the column headers.
  y += tileSize_.height() + kLabelGap + labelHeight_ + kRowGap;
  columnHeaderTop_ = y;
  y += headerHeight_ + kHeaderGap;
  firstRowTop_ = y;

  // Gaps fall only between columns: with 200 x 100 pictures at zoom 2, three columns take 3 × 400
  // + 2 × 12 = 1224 pixels from left_.
  const int gridRight = left_ + columns * tileSize_.width() + (columns - 1) * kColumnGap;
  const int gridBottom =
      firstRowTop_ + rows * (tileSize_.height() + kLabelGap + labelHeight_) + (rows - 1) * kRowGap;
  // QRect::right() is the last pixel inside, hence the + 1. The sheet is as wide as the widest of
  // the grid, the title and the subtitle.
  const int right = std::max({gridRight, title_.right() + 1, subtitle_.right() + 1});
  size_ = QSize(right + kMargin, gridBottom + kMargin);
}

QRect SheetLayout::tile(int column, int row) const {
  // Each row's pitch is the tile, the label gap, the label and the row gap, the same sum
  // gridBottom uses.
  return QRect(
      QPoint(left_ + column * (tileSize_.width() + kColumnGap),
             firstRowTop_ + row * (tileSize_.height() + kLabelGap + labelHeight_ + kRowGap)),
      tileSize_);
}

QRect SheetLayout::columnHeader(int column) const {
  const QRect below = tile(column, 0);
  return QRect(below.left(), columnHeaderTop_, below.width(), headerHeight_);
}

QRect SheetLayout::rowHead(int row) const {
  const QRect beside = tile(0, row);
  return QRect(kMargin, beside.top(), rowHeadWidth_, beside.height());
}

QRect SheetLayout::labelUnder(const QRect& tile) const {
  // bottom() + 1 is the first pixel below the tile.
  return QRect(tile.left(), tile.bottom() + 1 + kLabelGap, tile.width(), labelHeight_);
}

}  // namespace tftsim
