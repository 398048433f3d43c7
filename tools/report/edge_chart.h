#pragma once

// The perceived profiles of a black -> white and a white -> black edge moving at the report's
// speed, on this panel and on an instant panel: level against position in pixels, drawn with Qt
// Charts into an image. Needs the application (offscreen_application.h).

#include <QImage>

#include "analysis/panel_report.h"
#include "core/transition_table.h"

namespace tftsim::report {

inline constexpr int kEdgeChartWidth = 1200;
inline constexpr int kEdgeChartHeight = 600;

/// The chart of the table's edges at the report's speed and threshold.
QImage drawEdgeChart(const LevelTable& table, const PanelReport& report);

}  // namespace tftsim::report
