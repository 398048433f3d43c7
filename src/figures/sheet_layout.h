#pragma once

// Where everything of a contact sheet goes, in sheet pixels. From the top: the title (the
// picture's name), a line of what is fixed for the whole sheet, the source tile, the column
// headers, then one row of tiles per combination of the settings down, each row headed on the
// left. Every tile has its settings written under it, so that a tile cut out for a report still
// says what it shows. Tiles are the model's size (200 x 100 unless asked for another) times the
// zoom, apart by fixed gaps.

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

namespace tftsim {

/// How a label sits in its place under a tile: centred, wrapped at the tile's width.
inline constexpr int kLabelFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

struct SheetTexts {
  QString title;
  QString subtitle;
  QString sourceLabel;
  QStringList columnHeaders;          // one per column
  std::vector<QStringList> rowHeads;  // one per row, each of the same number of lines (maybe 0)
  std::vector<QString> tileLabels;    // row after row
};

struct SheetFonts {
  QFont title;
  QFont subtitle;
  QFont header;
  QFont label;
};

/// The fonts of the sheet, from figure_style.h.
SheetFonts sheetFonts();

class SheetLayout {
 public:
  /// Measures the texts in their fonts; needs the application's fonts (a QGuiApplication).
  /// The picture is the model's size, which every tile shows `zoom` times enlarged.
  SheetLayout(const SheetTexts& texts, const SheetFonts& fonts, int columns, int rows, int zoom,
              QSize picture = QSize(200, 100));

  QSize size() const { return size_; }
  QRect title() const { return title_; }
  QRect subtitle() const { return subtitle_; }
  QRect sourceTile() const { return sourceTile_; }
  QRect sourceLabel() const { return labelUnder(sourceTile_); }
  QRect columnHeader(int column) const;
  QRect rowHead(int row) const;
  QRect tile(int column, int row) const;
  QRect tileLabel(int column, int row) const { return labelUnder(tile(column, row)); }

 private:
  QRect labelUnder(const QRect& tile) const;

  QSize tileSize_;
  int labelHeight_ = 0;
  int rowHeadWidth_ = 0;
  int headerHeight_ = 0;
  int firstRowTop_ = 0;
  int left_ = 0;
  QRect title_;
  QRect subtitle_;
  QRect sourceTile_;
  int columnHeaderTop_ = 0;
  QSize size_;
};

}  // namespace tftsim
