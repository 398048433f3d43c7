#pragma once

// Small helpers shared by the sample patterns. Everything here is deterministic: noise comes from
// an integer hash of the pixel position and a fixed seed, never from a clock.

#include <QColor>
#include <QFont>
#include <QImage>
#include <cstdint>

namespace tftsim {

inline constexpr int kPictureWidth = 200;
inline constexpr int kPictureHeight = 100;

/// A 200 x 100 opaque picture filled with one colour.
QImage blankPicture(QColor fill);

/// The gray of one level in all three channels.
QColor gray(int level);

/// Where part `index` of `parts` equal parts of `total` pixels begins (index == parts gives total),
/// so parts of unequal whole widths still fill the length exactly.
int partStart(int index, int parts, int total);

enum class TextLook {
  smooth,  ///< antialiased, as text looks in a video or a web page
  crisp,   ///< one level per pixel, black or white, as on a bitmap console font
};

/// DejaVu Sans at a pixel size. Throws Error when the machine lacks the family, rather than
/// letting Qt quietly substitute another font.
QFont sampleFont(int pixelSize, TextLook look, bool bold = false);

/// A hash of a pixel position, uniform over 0 to 1.
double pixelNoise(int x, int y, std::uint32_t seed);

/// Smooth value noise over 0 to 1 with features about `scale` pixels apart.
double valueNoise(double x, double y, double scale, std::uint32_t seed);

/// A colour scaled by a factor and clamped to the channel range.
QColor shade(QColor colour, double factor);

/// The colour part of the way from one colour to another, t from 0 to 1.
QColor mix(QColor from, QColor to, double t);

}  // namespace tftsim
