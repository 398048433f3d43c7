/*
 * Keeps one shared view's state: the picture size, the row size, the zoom and the origin. Each
 * call that changes the row, the zoom or the origin passes the origin through clamped, so the
 * stored origin stays wrapped across and kept within the picture down. zoomIn and zoomOut compare
 * kZooms by their computed scales, so Fit's place in the order depends on the current picture and
 * row sizes.
 */
#include "native_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace tftsim {
namespace {

constexpr std::array<ViewZoom, 4> kZooms{ViewZoom::Fit, ViewZoom::One, ViewZoom::Two,
                                         ViewZoom::Four};

}  // namespace

void NativeView::setPicture(QSize picture) {
  if (picture != picture_) {
    // Both sizes are kept at least 1 x 1, so scaleOf's division and clamped's modulo never divide
    // by zero.
    picture_ = picture.expandedTo(QSize(1, 1));
    origin_ = {};
  }
}

void NativeView::setRow(QSize row) {
  row_ = row.expandedTo(QSize(1, 1));
  origin_ = clamped(origin_);
}

double NativeView::scaleOf(ViewZoom zoom) const {
  switch (zoom) {
    case ViewZoom::Fit:
      // Example: a 400 x 100 row and a 200 x 100 picture give min(2.0, 1.0) = 1.
      return std::min(double(row_.width()) / picture_.width(),
                      double(row_.height()) / picture_.height());
    case ViewZoom::One:
      return 1;
    case ViewZoom::Two:
      return 2;
    case ViewZoom::Four:
      return 4;
  }
  return 1;
}

void NativeView::setZoom(ViewZoom zoom) {
  zoom_ = zoom;
  origin_ = clamped(origin_);
}

void NativeView::zoomIn() {
  // The least scale above the current one.
  const double now = scale();
  std::optional<ViewZoom> next;
  for (const ViewZoom zoom : kZooms) {
    // Example: at One with a Fit scale of 1.5, the candidates are Fit (1.5), Two and Four, and Fit
    // wins as the smallest. A zoom whose scale equals the current one is never chosen.
    if (scaleOf(zoom) > now && (!next || scaleOf(zoom) < scaleOf(*next))) next = zoom;
  }
  if (next) setZoom(*next);
}

void NativeView::zoomOut() {
  const double now = scale();
  std::optional<ViewZoom> next;
  for (const ViewZoom zoom : kZooms) {
    if (scaleOf(zoom) < now && (!next || scaleOf(zoom) > scaleOf(*next))) next = zoom;
  }
  if (next) setZoom(*next);
}

QPoint NativeView::origin() const { return zoom_ == ViewZoom::Fit ? QPoint() : origin_; }

void NativeView::setOrigin(QPoint origin) { origin_ = clamped(origin); }

void NativeView::dragBy(QPoint screenPixels) {
  const int step = static_cast<int>(scale());
  if (zoom_ == ViewZoom::Fit || step < 1) return;
  // Whole picture pixels, toward zero: QPoint's own division rounds.
  setOrigin(origin_ - QPoint(screenPixels.x() / step, screenPixels.y() / step));
}

QPoint NativeView::clamped(QPoint origin) const {
  const int width = picture_.width();
  // C++ % keeps the dividend's sign, so the modulo is taken twice. Example: width 200 and x = -5
  // give -5 + 200 = 195, then 195 % 200 = 195.
  const int x = ((origin.x() % width) + width) % width;
  // The rows that a row of the screen shows at this zoom, whole or in part.
  const int shown = static_cast<int>(std::ceil(row_.height() / scale()));
  // Example: a row 100 high at scale 2 shows 50 rows, so a 300-row picture allows origins 0..250.
  // A picture shorter than what is shown allows only 0.
  const int lowest = std::max(0, picture_.height() - shown);
  return {x, std::clamp(origin.y(), 0, lowest)};
}

}  // namespace tftsim
