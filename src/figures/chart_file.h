#pragma once

// A chart as a file: PNG for the screen, SVG and PDF for print, told by the file's name. The
// vector formats are drawn by Qt's own painters for them (QSvgGenerator, QPdfWriter) with the
// same drawing as the picture, each of its pixels 1/96 inch (a CSS pixel); `scale` enlarges all
// three alike, a PNG by so many times its pixels.

#include <QPainter>
#include <QSize>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tftsim {

enum class ChartFormat { Png, Svg, Pdf };

/// The format of a file's name by its ending (.png, .svg, .pdf, in any case); none for others.
std::optional<ChartFormat> chartFormatOf(const std::string& fileName);

/// The bytes of the chart, `size` pixels at scale 1, drawn by `paint` on a painter whose device
/// shows the figures' background. `title` names an SVG's or a PDF's document.
std::vector<std::uint8_t> chartFileBytes(ChartFormat format, QSize size, double scale,
                                         const std::function<void(QPainter&)>& paint,
                                         const QString& title);

/// The scales --figure-scale takes.
inline constexpr double kLeastFigureScale = 0.25;
inline constexpr double kMostFigureScale = 8;

}  // namespace tftsim
