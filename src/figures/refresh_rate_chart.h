#pragma once

// The report across refresh rates as a picture: each of its figures against the refresh rate, a
// small plot a figure, the fixed and the variable overdrive drawn together where both were
// reported, so that one sees what a panel's overdrive does across a variable refresh range.
// Painted on any painter (chart_file.h makes PNG, SVG or PDF of it); needs a QGuiApplication.

#include <QPainter>
#include <QSize>
#include <span>

#include "analysis/panel_report.h"

namespace tftsim {

inline constexpr int kRefreshRateChartWidth = 1200;
inline constexpr int kRefreshRateChartHeight = 700;

/// Paints the chart of the reports (refresh_rate_range.h) on a painter whose device,
/// kRefreshRateChartWidth x kRefreshRateChartHeight, shows the background.
void paintRefreshRateChart(QPainter& painter, std::span<const PanelReport> reports);

}  // namespace tftsim
