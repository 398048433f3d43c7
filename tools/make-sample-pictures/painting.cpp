/*
 * Noise starts from hashPosition, which pixelNoise scales to 0 to 1 and valueNoise blends between
 * lattice points. shade and mix round and clamp each channel through clampLevel.
 */
#include "painting.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <algorithm>
#include <cmath>
#include <string>

#include "core/error.h"

namespace tftsim {

namespace {

const QString kFontFamily = QStringLiteral("DejaVu Sans");

// Multiplies and xor-shifts in unsigned 32-bit arithmetic, which wraps, so equal inputs always
// give equal output.
std::uint32_t hashPosition(int x, int y, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                    static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Rounds to the nearest level, then clamps: 263.6 becomes 264 and then 255, and -3.2 becomes 0.
int clampLevel(double value) { return std::clamp(static_cast<int>(std::lround(value)), 0, 255); }

}  // namespace

QImage blankPicture(QColor fill) {
  QImage picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
  picture.fill(fill);
  return picture;
}

QColor gray(int level) { return QColor(level, level, level); }

// Each boundary is rounded, not each width, so 100 rows in 6 parts begin at 0, 17, 33, 50, 67, 83
// and 100, giving heights 17, 16, 17, 17, 16 and 17.
int partStart(int index, int parts, int total) {
  return static_cast<int>(std::lround(static_cast<double>(index) * total / parts));
}

QFont sampleFont(int pixelSize, TextLook look, bool bold) {
  if (!QFontDatabase::families().contains(kFontFamily)) {
    throw Error("The font family " + kFontFamily.toStdString() +
                " is not installed (Debian package fonts-dejavu-core)");
  }
  QFont font(kFontFamily);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  if (look == TextLook::crisp) {
    // Full hinting snaps the outlines to the pixel grid, so unantialiased strokes stay whole.
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
  } else {
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferVerticalHinting);
  }
  // Being installed is not enough. QFontInfo reports the family Qt actually resolved for these
  // settings, which can differ from the one requested.
  if (QFontInfo(font).family() != kFontFamily) {
    throw Error("Qt substituted " + QFontInfo(font).family().toStdString() + " for " +
                kFontFamily.toStdString());
  }
  return font;
}

double pixelNoise(int x, int y, std::uint32_t seed) {
  return hashPosition(x, y, seed) / 4294967295.0;
}

// Hashes the four lattice corners around the point, one lattice step per `scale` pixels, and
// blends them with smoothstep weights. At x = 9 with scale 3, u is exactly 3, so fx is 0 and the
// left corners decide alone. Using floor instead of truncation keeps negative coordinates in the
// right cell.
double valueNoise(double x, double y, double scale, std::uint32_t seed) {
  const double u = x / scale;
  const double v = y / scale;
  const int cellX = static_cast<int>(std::floor(u));
  const int cellY = static_cast<int>(std::floor(v));
  // Smoothstep weights hide the lattice.
  const auto smooth = [](double t) { return t * t * (3.0 - 2.0 * t); };
  const double fx = smooth(u - cellX);
  const double fy = smooth(v - cellY);
  const double top =
      std::lerp(pixelNoise(cellX, cellY, seed), pixelNoise(cellX + 1, cellY, seed), fx);
  const double bottom =
      std::lerp(pixelNoise(cellX, cellY + 1, seed), pixelNoise(cellX + 1, cellY + 1, seed), fx);
  return std::lerp(top, bottom, fy);
}

QColor shade(QColor colour, double factor) {
  return QColor(clampLevel(colour.red() * factor), clampLevel(colour.green() * factor),
                clampLevel(colour.blue() * factor));
}

QColor mix(QColor from, QColor to, double t) {
  return QColor(clampLevel(std::lerp(from.red(), to.red(), t)),
                clampLevel(std::lerp(from.green(), to.green(), t)),
                clampLevel(std::lerp(from.blue(), to.blue(), t)));
}

}  // namespace tftsim
