/*
 * Turns a chart's painting callback into the bytes of a PNG, SVG or PDF file, and chartFormatOf
 * picks the format from the name's ending. chartFileBytes rounds size times scale to the output's
 * pixel size. It then runs the same callback on a QImage, a QSvgGenerator or a QPdfWriter, each
 * with its painter scaled so that the callback draws in scale-1 coordinates. The vector formats
 * are written into an in-memory buffer, which is copied out once their painter has ended.
 */
#include "chart_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <cctype>
#include <cmath>

#include "figure_style.h"
#include "pictures/png_encoding.h"

namespace tftsim {
namespace {

// A pixel of the chart is a CSS pixel, 1/96 inch, on the page as in a browser.
constexpr int kChartDotsPerInch = 96;

// Only the name's characters are lowered, so `ending` must be given in lower case: "chart.PNG"
// matches ".png", and a name shorter than the ending never matches.
bool endsWith(const std::string& name, const std::string& ending) {
  if (name.size() < ending.size()) return false;
  return std::equal(ending.rbegin(), ending.rend(), name.rbegin(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

std::vector<std::uint8_t> bytesOf(const QByteArray& data) {
  return {reinterpret_cast<const std::uint8_t*>(data.constData()),
          reinterpret_cast<const std::uint8_t*>(data.constData()) + data.size()};
}

// The background is filled after scaling, with the unscaled size, so it covers the whole scaled
// device. Ending the painter here finishes the output before the caller closes the buffer and
// copies its bytes.
void paintOnBackground(QPainter& painter, QSize size, double scale,
                       const std::function<void(QPainter&)>& paint) {
  painter.scale(scale, scale);
  painter.fillRect(QRect(QPoint(0, 0), size), figure::kBackground);
  paint(painter);
  painter.end();
}

}  // namespace

std::optional<ChartFormat> chartFormatOf(const std::string& fileName) {
  if (endsWith(fileName, ".png")) return ChartFormat::Png;
  if (endsWith(fileName, ".svg")) return ChartFormat::Svg;
  if (endsWith(fileName, ".pdf")) return ChartFormat::Pdf;
  return std::nullopt;
}

std::vector<std::uint8_t> chartFileBytes(ChartFormat format, QSize size, double scale,
                                         const std::function<void(QPainter&)>& paint,
                                         const QString& title) {
  // Rounded to whole pixels: 1000 x 560 at scale 1.5 gives 1500 x 840.
  const QSize scaled(static_cast<int>(std::lround(size.width() * scale)),
                     static_cast<int>(std::lround(size.height() * scale)));
  if (format == ChartFormat::Png) {
    QImage image(scaled, QImage::Format_RGB32);
    image.fill(figure::kBackground);
    QPainter painter(&image);
    // The background filled already: the drawing alone, as the picture at scale 1 has it.
    painter.scale(scale, scale);
    paint(painter);
    painter.end();
    return encodePng(image);
  }
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  if (format == ChartFormat::Svg) {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(scaled);
    svg.setViewBox(QRect(QPoint(0, 0), scaled));
    svg.setResolution(kChartDotsPerInch);
    svg.setTitle(title);
    QPainter painter(&svg);
    paintOnBackground(painter, size, scale, paint);
  } else {
    QPdfWriter pdf(&buffer);
    pdf.setTitle(title);
    pdf.setCreator(QStringLiteral("tftsim"));
    pdf.setResolution(kChartDotsPerInch);
    // Page size in points, 72 to the inch, from pixels at 96 to the inch: 1500 pixels make a
    // 1125-point page, with no margins so that the drawing starts at the page's corner.
    const QSizeF points = QSizeF(scaled) * 72.0 / kChartDotsPerInch;
    pdf.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point), QPageLayout::Portrait,
                                  QMarginsF(0, 0, 0, 0)));
    QPainter painter(&pdf);
    paintOnBackground(painter, size, scale, paint);
  }
  buffer.close();
  return bytesOf(data);
}

}  // namespace tftsim
