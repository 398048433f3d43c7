/*
 * Paints a grid of small line plots of several per-row figures against refresh rate, four columns
 * by two lines, with a legend in the cell after the last plot. paintRefreshRateChart turns the
 * reports into RefreshRateRows and finds the overdrive modes present and a padded refresh-rate
 * range, then gives every plot the same x range. Each plot fits its own y ticks with ticksOver
 * from the values it has, and draws one line per mode, coloured and dashed by modeColour and
 * modeStyle. A figure a row lacks breaks that mode's line.
 */
#include "refresh_rate_chart.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "analysis/decimal_text.h"
#include "analysis/refresh_rate_range.h"
#include "analysis/report_text.h"
#include "figure_style.h"

namespace tftsim {
namespace {

constexpr int kColumns = 4;
constexpr double kTitleHeight = 44;
constexpr double kCellGap = 10;

// value gives none where a row lacks the figure; paintPlot then leaves that point out and breaks
// the line there.
struct Figure {
  QString title;
  std::function<std::optional<double>(const RefreshRateRow&)> value;
};

// Ticks of 1, 2 or 5 times a power of ten that span the values, about four of them.
struct Ticks {
  double low = 0;
  double high = 1;
  double step = 1;
};

// An empty or single-value range (or a NaN bound) is widened by max(1, 10 %) first. For example,
// low 3 and high 17 give rough 3.5 and power 1; factors 1 and 2 fall short, so the step is 5 and
// the ticks run 0..20. Equal values of 0 widen to -1..1, which gives step 0.5.
Ticks ticksOver(double low, double high) {
  if (!(high > low)) {
    const double pad = std::max(1.0, std::abs(low) * 0.1);
    low -= pad;
    high += pad;
  }
  const double rough = (high - low) / 4;
  const double power = std::pow(10, std::floor(std::log10(rough)));
  double step = power * 10;
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (power * factor >= rough) {
      step = power * factor;
      break;
    }
  }
  // Bounds are rounded outward to whole steps, so every value lies on or between gridlines.
  return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

QString tickText(double value, double step) {
  // Decimals follow the step: 0.5 needs ceil(0.30) = 1, 0.02 needs ceil(1.70) = 2, and steps of 1
  // or more need none.
  const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step)));
  return QString::number(value, 'f', decimals);
}

const QColor& modeColour(OverdriveMode mode) {
  return mode == OverdriveMode::Fixed ? figure::kPanel : figure::kInstantPanel;
}

Qt::PenStyle modeStyle(OverdriveMode mode) {
  return mode == OverdriveMode::Fixed ? Qt::SolidLine : Qt::DashLine;
}

void paintPlot(QPainter& painter, const QRectF& cell, const Figure& figure,
               const std::vector<RefreshRateRow>& rows, const std::vector<OverdriveMode>& modes,
               double lowHz, double highHz) {
  painter.setPen(figure::kText);
  painter.setFont(figure::font(figure::kLabelPixels, true));
  painter.drawText(QRectF(cell.left(), cell.top(), cell.width(), 18),
                   Qt::AlignHCenter | Qt::AlignTop, figure.title);
  // Insets leave 50 pixels left for tick labels, 24 on top for the title, and 58 below for rate
  // labels and the axis caption.
  const QRectF plot(cell.left() + 50, cell.top() + 24, cell.width() - 62, cell.height() - 58);

  // Only values that are present set the range; a figure with none at all gets ticks over 0..1.
  std::optional<double> low, high;
  for (const RefreshRateRow& row : rows) {
    if (const std::optional<double> value = figure.value(row)) {
      low = std::min(low.value_or(*value), *value);
      high = std::max(high.value_or(*value), *value);
    }
  }
  const Ticks ticks = ticksOver(low.value_or(0), high.value_or(1));
  const auto x = [&](double hz) {
    // Divides by highHz - lowHz, which the caller's padding always makes positive.
    return plot.left() + (hz - lowHz) / (highHz - lowHz) * plot.width();
  };
  const auto y = [&](double value) {
    return plot.bottom() - (value - ticks.low) / (ticks.high - ticks.low) * plot.height();
  };

  painter.setFont(figure::font(figure::kSmallPixels));
  const QFontMetrics metrics(painter.font());
  // The tiny allowance keeps the last tick when repeated addition of step lands a hair above high.
  for (double tick = ticks.low; tick <= ticks.high + ticks.step * 1e-9; tick += ticks.step) {
    painter.setPen(QPen(figure::kGrid, 1));
    painter.drawLine(QPointF(plot.left(), y(tick)), QPointF(plot.right(), y(tick)));
    painter.setPen(figure::kText);
    painter.drawText(QRectF(cell.left(), y(tick) - 8, 46, 16), Qt::AlignRight | Qt::AlignVCenter,
                     tickText(tick, ticks.step));
  }
  // The rates reported label the axis; one too close to the last label is left unlabelled.
  double labelledUpTo = -1e9;
  for (const RefreshRateRow& row : rows) {
    const double at = x(row.refreshRateHz);
    painter.setPen(QPen(figure::kGrid, 1));
    painter.drawLine(QPointF(at, plot.top()), QPointF(at, plot.bottom()));
    const QString label = QString::fromStdString(decimalText(row.refreshRateHz));
    const double half = metrics.horizontalAdvance(label) / 2.0 + 3;
    // Rows that share a rate, such as one per mode, fall on the same x; the later one fails this
    // test and is not labelled twice.
    if (at - half >= labelledUpTo) {
      painter.setPen(figure::kText);
      painter.drawText(QRectF(at - half, plot.bottom() + 3, 2 * half, 14), Qt::AlignCenter, label);
      labelledUpTo = at + half;
    }
  }
  painter.setPen(figure::kMutedText);
  painter.drawText(QRectF(plot.left(), plot.bottom() + 17, plot.width(), 14), Qt::AlignCenter,
                   QStringLiteral("refresh rate (Hz)"));
  painter.setPen(QPen(figure::kMutedText, 1));
  painter.drawLine(plot.bottomLeft(), plot.bottomRight());
  painter.drawLine(plot.bottomLeft(), plot.topLeft());

  // Each mode's points are joined in the order its rows come. Points are kept separately so that a
  // lone value between gaps, which the path holds only as a moveTo, still shows as a dot.
  for (const OverdriveMode mode : modes) {
    QPainterPath path;
    bool drawing = false;
    std::vector<QPointF> points;
    for (const RefreshRateRow& row : rows) {
      if (row.mode != mode) continue;
      const std::optional<double> value = figure.value(row);
      if (!value) {
        drawing = false;  // a figure not reached breaks the line
        continue;
      }
      const QPointF point(x(row.refreshRateHz), y(*value));
      if (drawing) {
        path.lineTo(point);
      } else {
        path.moveTo(point);
      }
      drawing = true;
      points.push_back(point);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(modeColour(mode), 2, modeStyle(mode)));
    painter.drawPath(path);
    painter.setPen(QPen(modeColour(mode), 1));
    painter.setBrush(modeColour(mode));
    for (const QPointF& point : points) painter.drawEllipse(point, 3, 3);
    painter.setBrush(Qt::NoBrush);
  }
}

// One legend entry for each mode present, in the same pen as its lines, then a wrapped note below
// them that names the threshold of the first report.
void paintLegend(QPainter& painter, const QRectF& cell, const std::vector<OverdriveMode>& modes,
                 const PanelReport& first) {
  painter.setFont(figure::font(figure::kLabelPixels));
  double top = cell.top() + 40;
  for (const OverdriveMode mode : modes) {
    painter.setPen(QPen(modeColour(mode), 2, modeStyle(mode)));
    painter.drawLine(QPointF(cell.left() + 20, top), QPointF(cell.left() + 60, top));
    painter.setPen(figure::kText);
    painter.drawText(QRectF(cell.left() + 70, top - 9, cell.width() - 80, 18),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     mode == OverdriveMode::Fixed ? QStringLiteral("fixed overdrive")
                                                  : QStringLiteral("variable overdrive"));
    top += 26;
  }
  painter.setPen(figure::kMutedText);
  painter.setFont(figure::font(figure::kSmallPixels));
  painter.drawText(QRectF(cell.left() + 20, top, cell.width() - 30, cell.bottom() - top),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   QStringLiteral("Means and the worst of the 30 transitions between 0, 51, 102, "
                                  "153, 204 and 255, %1 of each step.")
                       .arg(QString::fromStdString(thresholdText(first.measurement.threshold))));
}

}  // namespace

void paintRefreshRateChart(QPainter& painter, std::span<const PanelReport> reports) {
  // No reports draw nothing.
  if (reports.empty()) return;
  const std::vector<RefreshRateRow> rows = refreshRateRows(reports);
  const PanelReport& first = reports.front();
  std::vector<OverdriveMode> modes;
  double lowHz = rows.front().refreshRateHz;
  double highHz = lowHz;
  for (const RefreshRateRow& row : rows) {
    // Modes are kept in the order first seen, which sets both the drawing order and the legend
    // order.
    if (std::find(modes.begin(), modes.end(), row.mode) == modes.end()) modes.push_back(row.mode);
    lowHz = std::min(lowHz, row.refreshRateHz);
    highHz = std::max(highHz, row.refreshRateHz);
  }
  // A little room beside the first and last rates; one rate alone sits in the middle.
  const double pad = highHz > lowHz ? (highHz - lowHz) * 0.05 : std::max(1.0, lowHz * 0.1);
  lowHz -= pad;
  highHz += pad;

  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(figure::kText);
  painter.setFont(figure::font(figure::kTitlePixels, true));
  painter.drawText(
      QRectF(0, 8, kRefreshRateChartWidth, 24), Qt::AlignHCenter | Qt::AlignVCenter,
      QStringLiteral("Overdrive across refresh rates: %1%2, speed %3 px/frame")
          .arg(QString::fromStdString(panelText(first.setting.panel)),
               QString::fromStdString(overdriveSuffix(first.setting.panel.overdrivePercent)),
               QString::number(first.setting.motion.speed)));

  const std::vector<Figure> figures = {
      {QStringLiteral("overdrive in force (%)"),
       [](const RefreshRateRow& r) -> std::optional<double> { return r.overdrivePercent; }},
      {QStringLiteral("mean initial response (ms)"),
       [](const RefreshRateRow& r) { return r.meanResponseMs; }},
      {QStringLiteral("mean perceived response (ms)"),
       [](const RefreshRateRow& r) { return r.meanPerceivedMs; }},
      {QStringLiteral("worst overshoot (% of the step)"),
       [](const RefreshRateRow& r) -> std::optional<double> { return r.worstOvershootPercent; }},
      {QStringLiteral("mean cumulative deviation (ms)"),
       [](const RefreshRateRow& r) -> std::optional<double> { return r.meanCadMs; }},
      {QStringLiteral("mean refresh compliance (%)"),
       [](const RefreshRateRow& r) -> std::optional<double> { return r.meanCompliancePercent; }},
      {QStringLiteral("transitions within one refresh (of 30)"),
       [](const RefreshRateRow& r) -> std::optional<double> { return r.withinOneRefresh; }},
  };
  // Four cells with five gaps across the width, and two lines with three gaps below the title.
  const double cellWidth = (kRefreshRateChartWidth - kCellGap * (kColumns + 1)) / kColumns;
  const double cellHeight = (kRefreshRateChartHeight - kTitleHeight - kCellGap * 3) / 2;
  const auto cellAt = [&](std::size_t i) {
    const auto column = static_cast<double>(i % kColumns);
    const auto line = static_cast<double>(i / kColumns);
    return QRectF(kCellGap + column * (cellWidth + kCellGap),
                  kTitleHeight + kCellGap + line * (cellHeight + kCellGap), cellWidth, cellHeight);
  };
  for (std::size_t i = 0; i < figures.size(); ++i) {
    paintPlot(painter, cellAt(i), figures[i], rows, modes, lowHz, highHz);
  }
  paintLegend(painter, cellAt(figures.size()), modes, first);
}

}  // namespace tftsim
