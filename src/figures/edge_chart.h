#pragma once

// The perceived profiles of a black -> white and a white -> black edge moving at the report's
// speed, on this panel and on an instant panel, as the report measured them: level against
// position in pixels, drawn with Qt Charts into an image. Needs a QApplication.

#include <QImage>
#include <QPainter>
#include <QRectF>

#include "analysis/panel_report.h"

namespace tftsim {

inline constexpr int kEdgeChartWidth = 1200;
inline constexpr int kEdgeChartHeight = 600;

/// The chart and where its plot lies: columns firstColumn..lastColumn across the plot area's
/// width, levels 0..255 up its height.
struct EdgeChartPicture {
  QImage image;
  QRectF plotArea;
  double firstColumn = 0;
  double lastColumn = 0;
};

/// The chart of the report's black <-> white edges at its speed and threshold, from a little left
/// of where the slowest profile settles to a little right of the edge.
EdgeChartPicture drawEdgeChartPicture(const PanelReport& report);
/// The same on any painter whose device, kEdgeChartWidth x kEdgeChartHeight, shows the
/// background; the picture it returns is null.
EdgeChartPicture paintEdgeChart(QPainter& painter, const PanelReport& report);

/// The chart's picture alone.
inline QImage drawEdgeChart(const PanelReport& report) {
  return drawEdgeChartPicture(report).image;
}

}  // namespace tftsim
