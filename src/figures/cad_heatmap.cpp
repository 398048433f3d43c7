/*
 * Paints the CAD heatmap in three passes on one painter: a title block, a 6 x 6 matrix of
 * transition deviations, then a colour scale with its summary lines. Every position derives from
 * the same margin, cell and top constants, which cadHeatmapCell shares with drawMatrix.
 * deviationColour turns milliseconds, divided by one refresh's ms, into a fill colour. The same
 * colour function fills both the matrix cells and the scale gradient, so a cell's colour can be
 * read off the scale.
 */
#include "cad_heatmap.h"

#include <QLinearGradient>
#include <QString>
#include <algorithm>

#include "analysis/decimal_text.h"
#include "analysis/report_text.h"
#include "figure_style.h"
#include "response_heatmap.h"

namespace tftsim {
namespace {

// The response heatmap's measures, so that the two read alike side by side.
constexpr int kMargin = 32;
constexpr int kCellWidth = 70;
constexpr int kCellHeight = 44;
constexpr int kRowLabelWidth = 56;
constexpr int kTop = 156;  // top of the column labels, below a title of four lines

QString text(const std::string& value) { return QString::fromStdString(value); }

void drawTitle(QPainter& painter, const PanelReport& report) {
  const PanelSetting& panel = report.setting.panel;
  const MotionSetting& motion = report.setting.motion;
  // The text width leaves kMargin free on either side: 660 - 64 = 596 pixels.
  const int width = kCadHeatmapWidth - 2 * kMargin;
  painter.setPen(figure::kText);
  painter.setFont(figure::font(figure::kTitlePixels + 2, true));
  painter.drawText(QRect(kMargin, 18, width, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Cumulative deviation (ms) at %1 Hz")
                       .arg(text(decimalText(report.measurement.refreshRateHz))));
  painter.setFont(figure::font(figure::kLabelPixels + 1));
  painter.setPen(figure::kMutedText);
  painter.drawText(QRect(kMargin, 44, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   text(panelText(panel) + overdriveSuffix(panel.overdrivePercent)));
  painter.drawText(QRect(kMargin, 64, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("level ms from the target in the first 100 ms over the step,"));
  painter.drawText(QRect(kMargin, 84, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   motion.gamma == kNoGamma
                       ? QStringLiteral("of levels")
                       : QStringLiteral("of levels, with the eye adding light by %1")
                             .arg(text(gammaText(motion.gamma))));
}

void drawMatrix(QPainter& painter, const PanelReport& report) {
  const int left = kMargin;
  const int top = kTop;
  const int cellsLeft = left + kRowLabelWidth;
  const int cellsTop = top + 22;
  painter.setFont(figure::font(figure::kLabelPixels));
  painter.setPen(figure::kMutedText);
  painter.drawText(QRect(cellsLeft, top - 20, 6 * kCellWidth, 18), Qt::AlignCenter,
                   QStringLiteral("to level"));
  painter.save();
  // The painter's origin is moved to the middle of the matrix's left label column and turned by
  // -90 degrees. The rectangle, centred on that origin, then spans six cell heights and reads
  // bottom to top.
  painter.translate(left + 12, cellsTop + 3 * kCellHeight);
  painter.rotate(-90);
  painter.drawText(QRect(-3 * kCellHeight, -10, 6 * kCellHeight, 20), Qt::AlignCenter,
                   QStringLiteral("from level"));
  painter.restore();
  painter.setPen(figure::kText);
  for (int i = 0; i < 6; ++i) {
    const QString level = QString::number(kReportLevels[i]);
    painter.drawText(QRect(cellsLeft + i * kCellWidth, top, kCellWidth, 20), Qt::AlignCenter,
                     level);
    // Row labels end at left + 48, eight pixels before the cells begin.
    painter.drawText(QRect(left + 22, cellsTop + i * kCellHeight, kRowLabelWidth - 30, kCellHeight),
                     Qt::AlignRight | Qt::AlignVCenter, level);
  }
  const QFont valueFont = figure::font(figure::kLabelPixels + 2);
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 6; ++column) {
      const QRect cell = cadHeatmapCell(row, column);
      // The diagonal is a step from a level to itself; it has no deviation and stays in the
      // background colour.
      if (row == column) {
        painter.fillRect(cell, figure::kBackground);
      } else {
        const double ms = report.transition(kReportLevels[row], kReportLevels[column]).deviation.ms;
        // Dividing by toMs(1), one refresh in ms, turns the deviation into refreshes before
        // colouring.
        const QColor colour = deviationColour(ms / report.toMs(1));
        painter.fillRect(cell, colour);
        painter.setPen(figure::textOn(colour));
        painter.setFont(valueFont);
        painter.drawText(cell, Qt::AlignCenter, QString::number(ms, 'f', 1));
      }
      // The 2-pixel outline in the background colour is drawn after the fill, so it sets each cell
      // apart from its neighbours, the diagonal included.
      painter.setPen(QPen(figure::kBackground, 2));
      painter.drawRect(cell);
    }
  }
  painter.setPen(QPen(figure::kGrid, 1));
  painter.drawRect(QRect(cellsLeft, cellsTop, 6 * kCellWidth, 6 * kCellHeight));
}

void drawScale(QPainter& painter, const PanelReport& report, int top) {
  const int left = kMargin + kRowLabelWidth;
  const int width = 6 * kCellWidth;
  const int height = 16;
  QLinearGradient gradient(left, 0, left + width, 0);
  // Gradient stop i lies at i/50 of the bar's width and takes the colour of i/20 refreshes. The
  // bar therefore runs from 0 to 2.5 refreshes, matching the tick labels below.
  for (int i = 0; i <= 50; ++i) {
    gradient.setColorAt(i / 50.0, deviationColour(i / 20.0));
  }
  painter.fillRect(QRect(left, top, width, height), gradient);
  painter.setPen(QPen(figure::kGrid, 1));
  painter.drawRect(QRect(left, top, width, height));
  painter.setFont(figure::font(figure::kLabelPixels));
  painter.setPen(figure::kText);
  // Ticks every half refresh, 0 to 2.5.
  for (int half = 0; half <= 5; ++half) {
    // Integer arithmetic places the ticks: with a width of 420, half = 5 gives x = left + 420, the
    // bar's right end.
    const int x = left + width * half / 5;
    painter.drawLine(x, top + height, x, top + height + 4);
    painter.drawText(QRect(x - 40, top + height + 4, 80, 18), Qt::AlignCenter,
                     QString::number(report.toMs(half / 2.0), 'f', 1));
  }
  const int textWidth = kCadHeatmapWidth - 2 * kMargin;
  painter.drawText(QRect(kMargin, top + 44, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("ms: green none, amber one refresh (%1 ms), red two refreshes or "
                                  "more")
                       .arg(report.toMs(1), 0, 'f', 1));
  const ReportSummary& summary = report.summary;
  painter.setPen(figure::kMutedText);
  painter.drawText(
      QRect(kMargin, top + 66, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
      QStringLiteral("mean %1 ms, best 10 % %2 ms, worst 10 % %3 ms; mean refresh compliance %4 %")
          .arg(summary.meanDeviationMs, 0, 'f', 1)
          .arg(summary.bestDeviationMs, 0, 'f', 1)
          .arg(summary.worstDeviationMs, 0, 'f', 1)
          .arg(summary.meanCompliancePercent, 0, 'f', 1));
}

}  // namespace

QColor deviationColour(double refreshes) {
  // The response heatmap's green, amber and red at 0, 1 and 2 refreshes.
  return refreshesColour(1 + 1.5 * std::max(refreshes, 0.0));
}

// Example: from 1 to 2 gives x = 32 + 56 + 140 = 228 and y = 156 + 22 + 44 = 222, a 70 x 44 cell.
QRect cadHeatmapCell(int from, int to) {
  return QRect(kMargin + kRowLabelWidth + to * kCellWidth, kTop + 22 + from * kCellHeight,
               kCellWidth, kCellHeight);
}

void paintCadHeatmap(QPainter& painter, const PanelReport& report) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  drawTitle(painter, report);
  drawMatrix(painter, report);
  // The scale's top lies 28 pixels below the matrix: 156 + 22 + 264 + 28 = 470. Its last text line
  // ends at 470 + 66 + 20 = 556, inside the 580-pixel height.
  drawScale(painter, report, kTop + 22 + 6 * kCellHeight + 28);
}

}  // namespace tftsim
