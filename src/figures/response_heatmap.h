#pragma once

// The two 6 x 6 matrices of a report side by side, drawn the way response-time reviews draw
// them: from-level rows, to-level columns, the value in ms in each cell, coloured from within one
// refresh (green) to four refreshes or more (red), the diagonal blank. With overdrive a second row
// below adds the perceived response, on the same scale, and the overshoot, coloured from none
// (pale) to half the step or more (purple); without it the picture is the two matrices alone.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

#include "analysis/panel_report.h"

namespace tftsim {

inline constexpr int kHeatmapWidth = 1072;
inline constexpr int kHeatmapHeight = 500;

/// The picture's height: kHeatmapHeight, and taller by the second row with overdrive.
int heatmapHeight(const PanelReport& report);

/// The response-time and edge-time heatmaps with a title, a colour scale and notes; with
/// overdrive also the perceived-response and overshoot heatmaps.
QImage drawResponseHeatmap(const PanelReport& report);
/// The same on any painter whose device, kHeatmapWidth x heatmapHeight(report), shows the
/// background: an SVG's or a PDF's as well as a picture's.
void paintResponseHeatmap(QPainter& painter, const PanelReport& report);

/// The colour of an overshoot of so many percent of its step: pale at 0, purple from 50.
QColor overshootColour(double percent);

/// The colour of a time of so many refreshes: green up to one, red from four.
QColor refreshesColour(double refreshes);

/// Where the cell of a transition lies in the heatmap: `matrix` 0 for the response times, 1 for
/// the moving-edge times, 2 for the perceived response and 3 for the overshoot (with overdrive);
/// `from` and `to` index kReportLevels.
QRect heatmapCell(int matrix, int from, int to);

}  // namespace tftsim
