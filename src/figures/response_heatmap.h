#pragma once

// The two 6 x 6 matrices of a report side by side, drawn the way response-time reviews draw
// them: from-level rows, to-level columns, the value in ms in each cell, coloured from within one
// refresh (green) to four refreshes or more (red), the diagonal blank.

#include <QColor>
#include <QImage>
#include <QRect>

#include "analysis/panel_report.h"

namespace tftsim {

inline constexpr int kHeatmapWidth = 1072;
inline constexpr int kHeatmapHeight = 500;

/// The response-time and edge-time heatmaps with a title, a colour scale and notes.
QImage drawResponseHeatmap(const PanelReport& report);

/// The colour of a time of so many refreshes: green up to one, red from four.
QColor refreshesColour(double refreshes);

/// Where the cell of a transition lies in the heatmap: `matrix` 0 for the response times, 1 for
/// the moving-edge times; `from` and `to` index kReportLevels.
QRect heatmapCell(int matrix, int from, int to);

}  // namespace tftsim
