#pragma once

// The strobe crosstalk's mean over the report's transitions against the height on the screen, at
// the phase given and, where it was found, at the best phase: where a strobed panel ghosts and how
// much a person's choice of phase changes it. Drawn with Qt Charts; needs a QApplication.

#include <QImage>
#include <QPainter>

#include "analysis/crosstalk.h"
#include "core/model_setting.h"

namespace tftsim {

inline constexpr int kCrosstalkChartWidth = 1000;
inline constexpr int kCrosstalkChartHeight = 560;

/// The chart of a panel's crosstalk, titled with the panel and the strobe's timing.
QImage drawCrosstalkChart(const CrosstalkReport& crosstalk, const PanelSetting& panel);
/// The same on any painter whose device, kCrosstalkChartWidth x kCrosstalkChartHeight, shows the
/// background (chart_file.h makes PNG, SVG or PDF of it).
void paintCrosstalkChart(QPainter& painter, const CrosstalkReport& crosstalk,
                         const PanelSetting& panel);

}  // namespace tftsim
