/*
 * Plots perceived level against position across a moving edge, for this panel and for an
 * instant-response panel, both black to white and white to black. It adds gray-to-gray rising and
 * falling edges when the report has them, and dotted lines at the threshold's two levels.
 * paintEdgeChart gathers the curves and picks an x range from where the slowest profile settles to
 * a little past the edge. It then builds the Qt Charts axes and series and renders the chart
 * through a local QGraphicsScene onto the given painter. It returns the plot area and the x axis's
 * final bounds; drawEdgeChartPicture paints onto a background-filled image and adds that image to
 * the result.
 */
#include "edge_chart.h"

#include <QChart>
#include <QGraphicsScene>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "analysis/decimal_text.h"
#include "analysis/edge_profile.h"
#include "analysis/light_threshold.h"
#include "analysis/report_text.h"
#include "figure_style.h"

namespace tftsim {
namespace {

struct Curve {
  QString name;
  EdgeProfile profile;
  QColor colour;
  Qt::PenStyle style;
};

// The column nearest the edge from which the profile stays within a level of where it ends.
int settledColumn(const EdgeProfile& profile) {
  const int far = profile.perceivedAt(profile.firstColumn());
  int x = -1;
  // Walks leftward from the edge and keeps overwriting x, so the result is one left of the
  // leftmost column more than one level away from the far end's level, or -1 if no column is. For
  // example, if columns -1 to -5 are off and -6 onward are within 1, the result is -6.
  for (int column = -1; column >= profile.firstColumn(); --column) {
    if (std::abs(profile.perceivedAt(column) - far) > 1) {
      x = column - 1;
    }
  }
  return x;
}

// One decimal, such as 12.3 px; a width that was never reached shows kNotReachedWords instead.
QString widthText(const std::optional<double>& width) {
  return width ? QStringLiteral("%1 px").arg(*width, 0, 'f', 1)
               : QString::fromLatin1(kNotReachedWords);
}

QLineSeries* levelLine(const QString& name, double level, int left, int right) {
  auto* series = new QLineSeries;
  series->setName(name);
  series->append(left, level);
  series->append(right, level);
  QPen pen(figure::kMutedText, 1, Qt::DotLine);
  series->setPen(pen);
  return series;
}

}  // namespace

EdgeChartPicture drawEdgeChartPicture(const PanelReport& report) {
  QImage image(kEdgeChartWidth, kEdgeChartHeight, QImage::Format_RGB32);
  image.fill(figure::kBackground);
  QPainter painter(&image);
  EdgeChartPicture picture = paintEdgeChart(painter, report);
  painter.end();
  // The painter has already ended, so the image holds the whole chart when it goes into the
  // result; paintEdgeChart leaves that image null.
  picture.image = image;
  return picture;
}

EdgeChartPicture paintEdgeChart(QPainter& painter, const PanelReport& report) {
  const Measurement& measurement = report.measurement;
  const int speed = report.setting.motion.speed;
  const double duty = report.setting.motion.dutyPercent;
  // Holds the edge widths measured at this speed, which each curve's legend entry names.
  const EdgesAtSpeed& edges = report.edgesAt(speed);
  const BlackWhiteEdges& profiles = report.edges;
  const QString arrow = QStringLiteral(" \u2192 ");
  std::vector<Curve> curves = {
      {QStringLiteral("black%1white, this panel (%2)").arg(arrow, widthText(edges.risingWidthPx)),
       profiles.rising, figure::kPanel, Qt::SolidLine},
      {QStringLiteral("white%1black, this panel (%2)").arg(arrow, widthText(edges.fallingWidthPx)),
       profiles.falling, figure::kPanel, Qt::DashLine},
      {QStringLiteral("black%1white, instant panel (%2)")
           .arg(arrow, widthText(edges.instantRisingWidthPx)),
       profiles.instantRising, figure::kInstantPanel, Qt::SolidLine},
      {QStringLiteral("white%1black, instant panel (%2)")
           .arg(arrow, widthText(edges.instantFallingWidthPx)),
       profiles.instantFalling, figure::kInstantPanel, Qt::DashLine},
  };
  // Black and white cannot be overdriven past; the corona shows between gray levels.
  if (const std::optional<MidLevelEdges>& mid = report.midLevelEdges) {
    const auto corona = [&](const EdgeProfile& profile) {
      return QStringLiteral("%1%2%3, this panel (corona %4 levels)")
          .arg(QString::number(profile.from()), arrow, QString::number(profile.to()),
               QString::number(edgeOvershootLevels(profile)));
    };
    curves.push_back({corona(mid->rising), mid->rising, figure::kCorona, Qt::SolidLine});
    curves.push_back({corona(mid->falling), mid->falling, figure::kCorona, Qt::DashLine});
  }

  // From a little left of where the slowest profile settles to a little right of the edge.
  int left = -2 * speed;
  // left starts at -2 x speed and only moves further left, to each curve's settled column less one
  // speed. At speed 8 with a slowest settled column of -30, left becomes -38. right is 4, or the
  // speed when that is larger.
  for (const Curve& curve : curves) {
    left = std::min(left, settledColumn(curve.profile) - speed);
  }
  const int right = std::max(4, speed);

  const double gamma = report.setting.motion.gamma;
  auto* chart = new QChart;
  chart->setTitle(
      QStringLiteral("Perceived moving edges at %1 px/frame%2: %3%4, %5 Hz (edge widths %6)")
          .arg(QString::number(speed), QString::fromStdString(dutySuffix(duty, "backlight duty")),
               QString::fromStdString(panelText(report.setting.panel)),
               QString::fromStdString(overdriveSuffix(report.setting.panel.overdrivePercent)),
               QString::fromStdString(decimalText(measurement.refreshRateHz)),
               QString::fromStdString(report.thresholdOfLight()
                                          ? thresholdOfText(measurement.threshold, gamma)
                                          : thresholdText(measurement.threshold))));
  chart->setTitleFont(figure::font(figure::kTitlePixels, true));
  chart->setTitleBrush(figure::kText);
  chart->setBackgroundBrush(figure::kBackground);
  chart->setBackgroundRoundness(0);
  chart->setMargins(QMargins(12, 8, 16, 8));

  auto* xAxis = new QValueAxis;
  xAxis->setRange(left, right);
  xAxis->setTitleText(
      QStringLiteral("position (px) from the edge, which moves right; 0 = first column at the old "
                     "level"));
  auto* yAxis = new QValueAxis;
  yAxis->setRange(0, 255);
  yAxis->setTickCount(6);
  yAxis->setLabelFormat(QStringLiteral("%d"));
  yAxis->setTitleText(QStringLiteral("perceived level"));
  for (QValueAxis* axis : {xAxis, yAxis}) {
    axis->setTitleFont(figure::font(figure::kLabelPixels, true));
    axis->setTitleBrush(figure::kText);
    axis->setLabelsFont(figure::font(figure::kLabelPixels));
    axis->setLabelsBrush(figure::kText);
    axis->setGridLineColor(figure::kGrid);
    axis->setLinePenColor(figure::kMutedText);
  }
  // This may widen the range beyond left and right, so first and last below read the rounded
  // bounds and every curve spans the whole axis.
  xAxis->applyNiceNumbers();
  xAxis->setLabelFormat(QStringLiteral("%d"));
  chart->addAxis(xAxis, Qt::AlignBottom);
  chart->addAxis(yAxis, Qt::AlignLeft);

  const auto attach = [&](QLineSeries* series) {
    chart->addSeries(series);
    series->attachAxis(xAxis);
    series->attachAxis(yAxis);
  };
  // Whole columns covering the axis: the floor of its min and the ceiling of its max, with one
  // point per column between them on every curve.
  const int first = static_cast<int>(std::floor(xAxis->min()));
  const int last = static_cast<int>(std::ceil(xAxis->max()));
  // The threshold's two levels of a black <-> white step, which the widths are measured between.
  // Of light, the levels whose light is the two fractions.
  const double lowLevel = report.thresholdOfLight()
                              ? levelOfLightUnrounded(gamma, measurement.threshold.low(255).value())
                              : 255 * measurement.threshold.low(255).value();
  // The same choice as lowLevel, for the upper fraction; without light, a fraction of 0.9 puts the
  // line at 229.5.
  const double highLevel =
      report.thresholdOfLight()
          ? levelOfLightUnrounded(gamma, measurement.threshold.high(255).value())
          : 255 * measurement.threshold.high(255).value();
  QLineSeries* low =
      levelLine(QStringLiteral("the threshold's levels (%1)")
                    .arg(QString::fromStdString(report.thresholdOfLight()
                                                    ? thresholdOfText(measurement.threshold, gamma)
                                                    : thresholdText(measurement.threshold))),
                lowLevel, first, last);
  // The second level line has no name, and its legend marker is hidden below, so the legend shows
  // the threshold once for both lines.
  QLineSeries* high = levelLine({}, highLevel, first, last);
  for (const Curve& curve : curves) {
    auto* series = new QLineSeries;
    series->setName(curve.name);
    for (int x = first; x <= last; ++x) {
      series->append(x, curve.profile.perceivedAt(x));
    }
    QPen pen(curve.colour, 2, curve.style);
    pen.setCapStyle(Qt::FlatCap);
    series->setPen(pen);
    attach(series);
  }
  attach(low);
  attach(high);
  for (QLegendMarker* marker : chart->legend()->markers(high)) {
    marker->setVisible(false);
  }

  // Beside the plot, one entry a line, each drawn with its own pen so solid and dashed read apart.
  chart->legend()->setAlignment(Qt::AlignRight);
  chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
  chart->legend()->setFont(figure::font(figure::kLabelPixels));
  chart->legend()->setLabelColor(figure::kText);

  QGraphicsScene scene;
  scene.addItem(chart);  // the scene owns the chart from here on
  chart->setGeometry(QRectF(0, 0, kEdgeChartWidth, kEdgeChartHeight));

  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QRectF area(0, 0, kEdgeChartWidth, kEdgeChartHeight);
  scene.render(&painter, area, area);
  // Read before the scene, and the chart and axis with it, are destroyed on return. The plot area
  // is in chart coordinates, which match the painter's at 1:1.
  return {QImage(), chart->plotArea(), xAxis->min(), xAxis->max()};
}

}  // namespace tftsim
