#pragma once

// A report's cumulative deviation (analysis/cumulative_deviation.h) as one 6 x 6 matrix, drawn as
// the response heatmap draws its matrices: from-level rows, to-level columns, each transition's
// CAD in ms in its cell, coloured on the response heatmap's scale by the refreshes that a delay of
// so many ms takes: green at none, amber at one, red at two or more (a CAD is about a refresh
// shorter than the response time it goes with), the diagonal blank. The title names the refresh
// rate and the measure (in levels, with or without a gamma); the summary's mean, best and worst 10
// % and the mean refresh compliance stand below the scale.

#include <QColor>
#include <QPainter>
#include <QRect>

#include "analysis/panel_report.h"

namespace tftsim {

inline constexpr int kCadHeatmapWidth = 660;
inline constexpr int kCadHeatmapHeight = 580;

/// The CAD heatmap on any painter whose device, kCadHeatmapWidth x kCadHeatmapHeight, shows the
/// background: a picture's, an SVG's or a PDF's.
void paintCadHeatmap(QPainter& painter, const PanelReport& report);

/// The colour of a CAD of so many refreshes: green at 0, amber at 1, red from 2.
QColor deviationColour(double refreshes);

/// Where the cell of a transition lies; `from` and `to` index kReportLevels.
QRect cadHeatmapCell(int from, int to);

}  // namespace tftsim
