/*
 * Paints a report's transition matrices as coloured tables of cells. paintResponseHeatmap writes
 * the title and subtitle, then calls drawMatrix once per matrix with a Matrix whose cell function
 * turns each TransitionFigures into a colour and text, then draws a colour scale under each row of
 * matrices. Matrix indices 0 to 3 fix each table's place through matrixLeft and matrixTop, which
 * heatmapCell shares, so cells can be located without painting. Times are coloured by
 * refreshesColour and overshoot by overshootColour, and both scales sample those same functions.
 * Painting assumes the device already shows the background colour.
 */
#include "response_heatmap.h"

#include <QLinearGradient>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <functional>
#include <optional>

#include "analysis/decimal_text.h"
#include "analysis/report_text.h"
#include "analysis/step_response.h"
#include "figure_style.h"

namespace tftsim {
namespace {

constexpr int kMargin = 32;
constexpr int kCellWidth = 70;
constexpr int kCellHeight = 44;
constexpr int kRowLabelWidth = 56;
// 476 pixels: 56 for the row labels plus six 70-pixel cells. With the margins and kGap the two
// matrices fill kHeatmapWidth exactly: 32 + 476 + 56 + 476 + 32 = 1072.
constexpr int kMatrixWidth = kRowLabelWidth + 6 * kCellWidth;
constexpr int kGap = 56;
constexpr int kTop = 112;  // top of the column labels

// The three anchors of refreshesColour: green at one refresh or less, amber at 2.5 refreshes, red
// at four or more.
const QColor kWithinOneRefresh{46, 158, 79};
const QColor kTwoRefreshes{247, 205, 70};
const QColor kFourRefreshes{205, 45, 40};
const QColor kNotReachedCell{190, 190, 190};

// A cell's colour and its text.
struct Cell {
  QColor colour;
  QString text;
};

// One table: its heading and the function that turns a transition's figures into its cell; the
// diagonal never calls it.
struct Matrix {
  QString title;
  std::function<Cell(const TransitionFigures&)> cell;
};

// The second row of matrices, with overdrive, lies one picture of the first row further down.
constexpr int kRowStep = kHeatmapHeight - 40;

// Even indices go on the left and odd ones on the right; 0 and 1 form the top row, and 2 and 3 sit
// one kRowStep (460 pixels) lower, at a top of 572.
int matrixLeft(int matrix) { return kMargin + (matrix % 2) * (kMatrixWidth + kGap); }
int matrixTop(int matrix) { return kTop + (matrix / 2) * kRowStep; }

// A cell coloured by the refreshes its time takes, grey where it is not reached.
Cell timeCell(const PanelReport& report, const std::optional<double>& ms) {
  // Dividing by one refresh's time gives the refreshes the colour is keyed on; with a 4 ms
  // refresh, 10 ms is 2.5 refreshes and gets pure amber. An empty time is a transition not
  // reached, shown grey with kNotReachedMark.
  const QColor colour = ms ? refreshesColour(*ms / report.toMs(1)) : kNotReachedCell;
  return {colour, ms ? QString::number(*ms, 'f', 1) : QString::fromLatin1(kNotReachedMark)};
}

// The heading sits 44 pixels above the matrix's top, "to level" 20 above, the column labels at the
// top, and the cells from top + 22 down. heatmapCell repeats that 22-pixel offset, so the two must
// change together.
void drawMatrix(QPainter& painter, const PanelReport& report, const Matrix& matrix, int index) {
  const int left = matrixLeft(index);
  const int top = matrixTop(index);
  painter.setPen(figure::kText);
  painter.setFont(figure::font(figure::kLabelPixels + 2, true));
  painter.drawText(QRect(left, top - 44, kMatrixWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   matrix.title);

  const int cellsLeft = left + kRowLabelWidth;
  const int cellsTop = top + 22;
  painter.setFont(figure::font(figure::kLabelPixels));
  painter.setPen(figure::kMutedText);
  painter.drawText(QRect(cellsLeft, top - 20, 6 * kCellWidth, 18), Qt::AlignCenter,
                   QStringLiteral("to level"));
  // restore undoes the translation and rotation, so the labels and cells that follow are drawn
  // upright.
  painter.save();
  // The origin moves to the vertical middle of the six rows; after the -90 degree turn, text
  // centred on it in a rect as long as the rows are tall reads bottom to top.
  painter.translate(left + 12, cellsTop + 3 * kCellHeight);
  painter.rotate(-90);
  painter.drawText(QRect(-3 * kCellHeight, -10, 6 * kCellHeight, 20), Qt::AlignCenter,
                   QStringLiteral("from level"));
  painter.restore();

  painter.setPen(figure::kText);
  // Column i and row i show the same level, kReportLevels[i], so a cell reads from its row's level
  // to its column's level.
  for (int i = 0; i < 6; ++i) {
    const QString level = QString::number(kReportLevels[i]);
    painter.drawText(QRect(cellsLeft + i * kCellWidth, top, kCellWidth, 20), Qt::AlignCenter,
                     level);
    painter.drawText(QRect(left + 22, cellsTop + i * kCellHeight, kRowLabelWidth - 30, kCellHeight),
                     Qt::AlignRight | Qt::AlignVCenter, level);
  }

  const QFont valueFont = figure::font(figure::kLabelPixels + 2);
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 6; ++column) {
      const QRect cell = heatmapCell(index, row, column);
      // A transition from a level to itself has no figure, so its cell stays blank.
      if (row == column) {
        painter.fillRect(cell, figure::kBackground);
      } else {
        const Cell shown =
            matrix.cell(report.transition(kReportLevels[row], kReportLevels[column]));
        painter.fillRect(cell, shown.colour);
        painter.setPen(figure::textOn(shown.colour));
        painter.setFont(valueFont);
        painter.drawText(cell, Qt::AlignCenter, shown.text);
      }
      // Outlining every cell at 2 pixels in the background colour opens the gaps between cells;
      // one grid-coloured frame then goes round all 36.
      painter.setPen(QPen(figure::kBackground, 2));
      painter.drawRect(cell);
    }
  }
  painter.setPen(QPen(figure::kGrid, 1));
  painter.drawRect(QRect(cellsLeft, cellsTop, 6 * kCellWidth, 6 * kCellHeight));
}

// The time scale under the top row spans 0 to 5 refreshes across the cells' 420-pixel width, with
// a tick in ms at each whole refresh, 84 pixels apart.
void drawScale(QPainter& painter, const PanelReport& report, int top) {
  const int left = kMargin + kRowLabelWidth;
  const int width = 6 * kCellWidth;
  const int height = 16;
  QLinearGradient gradient(left, 0, left + width, 0);
  // The scale runs from 0 to 5 refreshes; green up to 1, red from 4.
  for (int i = 0; i <= 50; ++i) {
    // Stop i sits at i/50 of the width and takes the colour of i/10 refreshes. The stops fall
    // every 0.1 refresh and so hit the kinks at 1, 2.5 and 4 exactly.
    gradient.setColorAt(i / 50.0, refreshesColour(i / 10.0));
  }
  painter.fillRect(QRect(left, top, width, height), gradient);
  painter.setPen(QPen(figure::kGrid, 1));
  painter.drawRect(QRect(left, top, width, height));

  painter.setFont(figure::font(figure::kLabelPixels));
  painter.setPen(figure::kText);
  for (int refreshes = 0; refreshes <= 5; ++refreshes) {
    const int x = left + width * refreshes / 5;
    painter.drawLine(x, top + height, x, top + height + 4);
    painter.drawText(QRect(x - 40, top + height + 4, 80, 18), Qt::AlignCenter,
                     QString::number(report.toMs(refreshes), 'f', 1));
  }
  // The notes begin clear of the end label, whose right half reaches beyond the scale.
  const int notesLeft =
      left + width + 16 +
      painter.fontMetrics().horizontalAdvance(QString::number(report.toMs(5), 'f', 1)) / 2;
  painter.drawText(QRect(notesLeft, top - 2, 420, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("ms: green within one refresh, red at four refreshes or more"));
  painter.setPen(figure::kMutedText);
  painter.drawText(QRect(notesLeft, top + 18, 420, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("one refresh = %1 ms at %2 Hz")
                       .arg(report.toMs(1), 0, 'f', 1)
                       .arg(QString::fromStdString(decimalText(report.measurement.refreshRateHz))));
}

// The overshoot's scale: none to half the step or more, in percent of the step.
void drawOvershootScale(QPainter& painter, int top) {
  const int left = kMargin + kRowLabelWidth;
  const int width = 6 * kCellWidth;
  const int height = 16;
  QLinearGradient gradient(left, 0, left + width, 0);
  for (int i = 0; i <= 50; ++i) {
    // Stop i takes the colour of i percent, so the right end is 50 %, where overshootColour
    // saturates.
    gradient.setColorAt(i / 50.0, overshootColour(i));
  }
  painter.fillRect(QRect(left, top, width, height), gradient);
  painter.setPen(QPen(figure::kGrid, 1));
  painter.drawRect(QRect(left, top, width, height));
  painter.setFont(figure::font(figure::kLabelPixels));
  painter.setPen(figure::kText);
  // Ticks fall every 10 percent, 84 pixels apart.
  for (int percent = 0; percent <= 50; percent += 10) {
    const int x = left + width * percent / 50;
    painter.drawLine(x, top + height, x, top + height + 4);
    painter.drawText(QRect(x - 40, top + height + 4, 80, 18), Qt::AlignCenter,
                     QStringLiteral("%1 %").arg(percent));
  }
  painter.drawText(
      QRect(left + width + 16, top - 2, 520, 20), Qt::AlignLeft | Qt::AlignVCenter,
      QStringLiteral("overshoot, % of the step: pale none, purple half the step or more"));
  painter.setPen(figure::kMutedText);
  painter.drawText(QRect(left + width + 16, top + 18, 520, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("the perceived response takes the time scale above"));
}

}  // namespace

int heatmapHeight(const PanelReport& report) {
  return report.setting.panel.overdrivePercent > 0 ? kHeatmapHeight + kRowStep : kHeatmapHeight;
}

// The fraction percent / 50 is clamped to [0, 1]. 25 % mixes pale and purple halfway, anything
// from 50 % is full purple, and a negative value stays pale.
QColor overshootColour(double percent) {
  const QColor none{238, 238, 238};
  const QColor half{120, 40, 160};
  return figure::mix(none, half, std::clamp(percent / 50, 0.0, 1.0));
}

// Piecewise linear between three anchors. 1.75 refreshes is (1.75 - 1) / 1.5 = 0.5 of the way from
// green to amber, and 3.25 is halfway from amber to red; amber itself lands at 2.5, not at 2.
QColor refreshesColour(double refreshes) {
  if (refreshes <= 1) {
    return kWithinOneRefresh;
  }
  if (refreshes >= 4) {
    return kFourRefreshes;
  }
  // Through amber at the middle of the scale, so that two and three refreshes read apart.
  if (refreshes <= 2.5) {
    return figure::mix(kWithinOneRefresh, kTwoRefreshes, (refreshes - 1) / 1.5);
  }
  return figure::mix(kTwoRefreshes, kFourRefreshes, (refreshes - 2.5) / 1.5);
}

// `from` picks the row (y) and `to` the column (x). The 22-pixel offset below the matrix's top
// must match drawMatrix's cellsTop.
QRect heatmapCell(int matrix, int from, int to) {
  return QRect(matrixLeft(matrix) + kRowLabelWidth + to * kCellWidth,
               matrixTop(matrix) + 22 + from * kCellHeight, kCellWidth, kCellHeight);
}

QImage drawResponseHeatmap(const PanelReport& report) {
  // The image is filled first because painting expects a device that already shows the background.
  // Its height comes from the same overdrive test that decides whether the second row is painted.
  QImage image(kHeatmapWidth, heatmapHeight(report), QImage::Format_RGB32);
  image.fill(figure::kBackground);
  QPainter painter(&image);
  paintResponseHeatmap(painter, report);
  return image;
}

void paintResponseHeatmap(QPainter& painter, const PanelReport& report) {
  // This is the same test heatmapHeight makes, so the second row is painted only where the picture
  // is tall enough for it.
  const bool overdriven = report.setting.panel.overdrivePercent > 0;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);

  const PanelSetting& panel = report.setting.panel;
  const MotionSetting& motion = report.setting.motion;
  const Measurement& measurement = report.measurement;
  painter.setPen(figure::kText);
  painter.setFont(figure::font(figure::kTitlePixels + 2, true));
  painter.drawText(
      QRect(kMargin, 18, kHeatmapWidth - 2 * kMargin, 24), Qt::AlignLeft | Qt::AlignVCenter,
      QStringLiteral("Panel response at %1%2%3")
          .arg(QString::fromStdString(panelText(panel)),
               QString::fromStdString(overdriveSuffix(panel.overdrivePercent)),
               QString::fromStdString(dutySuffix(motion.dutyPercent, "backlight duty"))));
  painter.setFont(figure::font(figure::kLabelPixels + 1));
  painter.setPen(figure::kMutedText);
  painter.drawText(
      QRect(kMargin, 44, kHeatmapWidth - 2 * kMargin, 20), Qt::AlignLeft | Qt::AlignVCenter,
      QStringLiteral("speed %1 px/frame, %2 Hz, threshold %3; %4: %5 "
                     "within %6 frames")
          .arg(motion.speed)
          .arg(QString::fromStdString(decimalText(measurement.refreshRateHz)),
               QString::fromStdString(thresholdOfText(measurement.threshold, motion.gamma)),
               QString::fromLatin1(kNotReachedMark), QString::fromLatin1(kNotReachedWords))
          .arg(StepResponse::kFrames));

  // Named in full where it is of light; as it always was where it is of levels.
  const QString threshold = QString::fromStdString(
      report.thresholdOfLight() ? thresholdOfText(measurement.threshold, motion.gamma)
                                : thresholdText(measurement.threshold));
  // Matrix 0, the response times; with overdrive its heading calls them the initial response, and
  // the perceived response follows in matrix 2.
  drawMatrix(
      painter, report,
      {QStringLiteral("%1 (ms), %2")
           .arg(overdriven ? QStringLiteral("Initial response") : QStringLiteral("Response time"),
                threshold),
       [&](const TransitionFigures& f) { return timeCell(report, report.toMs(f.responseFrames)); }},
      0);
  // Matrix 1, the moving-edge times, coloured on the same refresh scale through timeCell.
  drawMatrix(painter, report,
             {QStringLiteral("Moving-edge time (ms) at %1 px/frame%2")
                  .arg(QString::number(motion.speed),
                       QString::fromStdString(dutySuffix(motion.dutyPercent))),
              [&](const TransitionFigures& f) { return timeCell(report, report.edgeTimeMs(f)); }},
             1);
  // The scale sits 40 pixels under the cells, at 112 + 22 + 6 × 44 + 40 = 438. Its labels end at
  // 476, inside the 500-pixel picture without overdrive.
  drawScale(painter, report, kTop + 22 + 6 * kCellHeight + 40);
  if (overdriven) {
    drawMatrix(painter, report,
               {QStringLiteral("Perceived response (ms), settled within %1")
                    .arg(QString::fromStdString(bandText(measurement.threshold, motion.gamma))),
                [&](const TransitionFigures& f) {
                  return timeCell(report, report.toMs(f.perceivedFrames));
                }},
               2);
    drawMatrix(painter, report,
               {QStringLiteral("Overshoot, levels past the target and % of the step"),
                [](const TransitionFigures& f) {
                  // The cell has two lines: the overshoot in levels, then in percent of the step
                  // rounded to a whole number.
                  return Cell{overshootColour(f.overshootPercent),
                              QStringLiteral("%1\n%2 %")
                                  .arg(f.overshootLevels)
                                  .arg(f.overshootPercent, 0, 'f', 0)};
                }},
               3);
    // The same offset one kRowStep lower, 460 + 438 = 898, ends at 936, within the 960 pixels
    // heatmapHeight gives with overdrive.
    drawOvershootScale(painter, kRowStep + kTop + 22 + 6 * kCellHeight + 40);
  }
}

}  // namespace tftsim
