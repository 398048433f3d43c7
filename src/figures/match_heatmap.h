#pragma once

// The match of a measured panel (analysis/panel_match.h) as three heatmaps side by side: the
// measured response times, the modelled ones and their difference, rows from, columns to, for
// whichever levels the measurement has. The times are coloured as the report's heatmap colours
// them (green within one refresh, red from four); the difference from blue (the model faster)
// through white to red (the model slower), its scale the largest difference and at least 1 ms.
// Where the measurement gives overshoot a second row adds the measured and modelled overshoot and
// their difference.

#include <QImage>
#include <QPainter>
#include <QSize>

#include "analysis/panel_match.h"

namespace tftsim {

QImage drawMatchHeatmap(const PanelMatch& match);
/// The picture's size.
QSize matchHeatmapSize(const PanelMatch& match);
/// The same on any painter whose device, of matchHeatmapSize(match), shows the background.
void paintMatchHeatmap(QPainter& painter, const PanelMatch& match);

}  // namespace tftsim
