/*
 * Draws a strobed panel's mean crosstalk against screen height as a Qt Charts line chart, either
 * on a fresh image or on any painter. paintCrosstalkChart builds the chart, its two value axes and
 * a solid line for the given phase, plus a dashed line for the best phase when the report has one.
 * It puts the chart into a local QGraphicsScene and renders that scene onto the painter over the
 * fixed chart area. drawCrosstalkChart only supplies an image already filled with the background
 * and returns it once the painter has ended.
 */
#include "crosstalk_chart.h"

#include <QChart>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QValueAxis>
#include <algorithm>

#include "analysis/decimal_text.h"
#include "analysis/report_text.h"
#include "figure_style.h"

namespace tftsim {
namespace {

// The legend's name for a line: its phase, and the height at which its crosstalk was worst, both
// in percent.
QString phaseName(const char* what, const CrosstalkAtPhase& figures) {
  return QStringLiteral("%1: phase %2 % (worst at %3 % height)")
      .arg(QString::fromLatin1(what), QString::fromStdString(decimalText(figures.phasePercent)),
           QString::number(figures.worstHeightPercent));
}

}  // namespace

QImage drawCrosstalkChart(const CrosstalkReport& crosstalk, const PanelSetting& panel) {
  QImage image(kCrosstalkChartWidth, kCrosstalkChartHeight, QImage::Format_RGB32);
  image.fill(figure::kBackground);
  QPainter painter(&image);
  paintCrosstalkChart(painter, crosstalk, panel);
  painter.end();
  return image;
}

void paintCrosstalkChart(QPainter& painter, const CrosstalkReport& crosstalk,
                         const PanelSetting& panel) {
  // Created on the heap without a parent because it is handed to the scene below, which deletes it
  // when the scene goes out of scope at the end of this function.
  auto* chart = new QChart;
  chart->setTitle(QStringLiteral("Strobe crosstalk by height: %1%2, duty %3, scan-out %4 %")
                      .arg(QString::fromStdString(panelText(panel)),
                           QString::fromStdString(overdriveSuffix(panel.overdrivePercent)),
                           QString::fromStdString(dutyText(crosstalk.dutyPercent)),
                           QString::fromStdString(decimalText(crosstalk.scanOutPercent))));
  chart->setTitleFont(figure::font(figure::kTitlePixels, true));
  chart->setTitleBrush(figure::kText);
  chart->setBackgroundBrush(figure::kBackground);
  chart->setBackgroundRoundness(0);
  chart->setMargins(QMargins(12, 8, 16, 8));

  // Starting at 1 keeps the y range from collapsing to zero when every mean is 0. The top then
  // gets 10 % headroom: a largest mean of 20 gives 22, before nice numbers round it.
  double highest = 1;
  for (const double mean : crosstalk.given.mean) highest = std::max(highest, mean);
  if (crosstalk.best) {
    for (const double mean : crosstalk.best->mean) highest = std::max(highest, mean);
  }
  auto* xAxis = new QValueAxis;
  xAxis->setRange(0, 100);
  xAxis->setTickCount(11);
  xAxis->setLabelFormat(QStringLiteral("%d"));
  xAxis->setTitleText(QStringLiteral("height on the screen (% from the top)"));
  auto* yAxis = new QValueAxis;
  yAxis->setRange(0, highest * 1.1);
  yAxis->setTitleText(
      QStringLiteral("mean crosstalk (% of the step, %1 flashes)").arg(kCrosstalkFlashes));
  for (QValueAxis* axis : {xAxis, yAxis}) {
    axis->setTitleFont(figure::font(figure::kLabelPixels, true));
    axis->setTitleBrush(figure::kText);
    axis->setLabelsFont(figure::font(figure::kLabelPixels));
    axis->setLabelsBrush(figure::kText);
    axis->setGridLineColor(figure::kGrid);
    axis->setLinePenColor(figure::kMutedText);
  }
  // Called only after the range is set, so the rounding works on the range already widened by the
  // headroom.
  yAxis->applyNiceNumbers();
  chart->addAxis(xAxis, Qt::AlignBottom);
  chart->addAxis(yAxis, Qt::AlignLeft);

  const auto line = [&](const QString& name, const CrosstalkAtPhase& figures, QColor colour,
                        Qt::PenStyle style) {
    auto* series = new QLineSeries;
    series->setName(name);
    // One point per entry of kCrosstalkHeights, so figures.mean needs at least as many entries as
    // there are heights.
    for (std::size_t h = 0; h < kCrosstalkHeights.size(); ++h) {
      series->append(kCrosstalkHeights[h], figures.mean[h]);
    }
    QPen pen(colour, 2, style);
    series->setPen(pen);
    chart->addSeries(series);
    series->attachAxis(xAxis);
    series->attachAxis(yAxis);
  };
  line(phaseName("phase given", crosstalk.given), crosstalk.given, figure::kPanel, Qt::SolidLine);
  if (crosstalk.best) {
    line(phaseName("best phase", *crosstalk.best), *crosstalk.best, figure::kCorona, Qt::DashLine);
  }
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
  chart->legend()->setFont(figure::font(figure::kLabelPixels));
  chart->legend()->setLabelColor(figure::kText);

  QGraphicsScene scene;
  scene.addItem(chart);  // the scene owns the chart from here on
  // Source and target are the same rectangle, so the scene renders at 1:1 onto a device of the
  // chart's size.
  const QRectF area(0, 0, kCrosstalkChartWidth, kCrosstalkChartHeight);
  chart->setGeometry(area);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  scene.render(&painter, area, area);
}

}  // namespace tftsim
