/*
 * Paints the two scene pictures. The landscape is built in layers: paintLand sets every pixel from
 * per-column edge rows and seeded noise, an antialiased QPainter then blends the sun, clouds, firs
 * and house over it, and paintFlowers and paintLeafTree finally overwrite single pixels.
 * mountainTop, hillTop and meadowTop serve both the land and the placing of objects, so every
 * object stands on the ground drawn at its column. The sky picture fills a vertical gradient row
 * by row and paints clouds, a ball and an aeroplane over it.
 */
#include "scenes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <array>
#include <cmath>

#include "painting.h"

namespace tftsim {

namespace {

// Seeds of the separate noise fields, fixed so the pictures are the same on every run.
constexpr std::uint32_t kMountainSeed = 11;
constexpr std::uint32_t kHillSeed = 23;
constexpr std::uint32_t kMeadowSeed = 37;
constexpr std::uint32_t kGrainSeed = 41;
constexpr std::uint32_t kFlowerSeed = 53;
constexpr std::uint32_t kLeafSeed = 67;

// The sky reaches the horizon colour at this row and keeps that colour below it. The mountain haze
// also ends a few rows past this row.
constexpr double kHorizon = 58.0;

// A base row of 40, two sines of 5 and 3 rows, and noise of up to 6 put the edge between rows 32
// and 54.
double mountainTop(int x) {
  return 40.0 + 5.0 * std::sin(x * 0.045 + 1.0) + 3.0 * std::sin(x * 0.13 + 0.3) +
         6.0 * valueNoise(x, 0, 18.0, kMountainSeed);
}

double hillTop(int x) {
  return 56.0 + 4.0 * std::sin(x * 0.031 + 2.0) + 1.5 * std::sin(x * 0.11 + 0.5);
}

// Lies between rows 66 and 78, always at least 4.5 rows below hillTop, so the hill shading in
// paintLand never divides by zero or less.
double meadowTop(int x) { return 72.0 + 5.0 * std::sin(x * 0.024 + 4.0) + std::sin(x * 0.09); }

// The fraction y / horizonRow, capped at 1, runs from zenith to horizon. Row 29 with horizonRow 58
// gives the halfway mix.
QColor skyAt(int y, QColor zenith, QColor horizon, double horizonRow) {
  return mix(zenith, horizon, std::min(1.0, y / horizonRow));
}

/// How much of pixel row y lies below an edge at row `top`, for smooth edges between layers.
double coverageBelow(int y, double top) { return std::clamp(y + 1.0 - top, 0.0, 1.0); }

/// Sky, mountains, hills and meadow, pixel by pixel, each textured by its own noise and laid
/// over the one behind it.
void paintLand(QImage& picture) {
  const QColor zenith(58, 118, 196);
  const QColor horizon(204, 224, 238);
  const QColor mountain(124, 148, 176);
  const QColor hill(66, 122, 58);
  const QColor meadow(98, 162, 54);
  for (int x = 0; x < kPictureWidth; ++x) {
    const double mountainRow = mountainTop(x);
    const double hillRow = hillTop(x);
    const double meadowRow = meadowTop(x);
    for (int y = 0; y < kPictureHeight; ++y) {
      const double grain = pixelNoise(x, y, kGrainSeed) - 0.5;
      QColor colour = skyAt(y, zenith, horizon, kHorizon);
      // Coverage softens the edges. With mountainRow 40.3, row 40 is 0.7 mountain over sky, row 41
      // is all mountain, and row 39 stays sky.
      if (const double cover = coverageBelow(y, mountainRow); cover > 0.0) {
        // Haze lightens the mountains' foot; streaks suggest rock.
        const double rock = valueNoise(x * 0.7, y * 2.0, 3.0, kMountainSeed + 1);
        // Zero at the mountain edge and 1 four rows below kHorizon. mountainRow is at most 54, so
        // the divisor is at least 8.
        const double haze =
            std::clamp((y - mountainRow) / (kHorizon - mountainRow + 4.0), 0.0, 1.0);
        // Rock varies the mountain colour by up to 10 percent either way. Haze blends up to 45
        // percent of the horizon colour into it before coverage lays it over the sky.
        colour = mix(colour, mix(shade(mountain, 0.9 + 0.2 * rock), horizon, 0.45 * haze), cover);
      }
      if (const double cover = coverageBelow(y, hillRow); cover > 0.0) {
        const double woods = valueNoise(x, y, 4.0, kHillSeed);
        const double light = 1.0 - 0.25 * (y - hillRow) / (meadowRow - hillRow + 1.0);
        colour = mix(colour, shade(hill, (0.75 + 0.4 * woods) * light + 0.08 * grain), cover);
      }
      if (const double cover = coverageBelow(y, meadowRow); cover > 0.0) {
        // Grass: coarse patches, fine blades, brighter towards the viewer.
        const double patches = valueNoise(x, y, 7.0, kMeadowSeed);
        // Doubling x and halving y makes this noise change four times faster across than down,
        // like upright blades.
        const double blades = valueNoise(x * 2.0, y * 0.5, 1.5, kMeadowSeed + 1);
        // Runs from 0 at the meadow edge towards 1 at the bottom row. meadowRow is at most 78, so
        // the divisor is at least 22.
        const double depth = (y - meadowRow) / (kPictureHeight - meadowRow);
        colour =
            mix(colour,
                shade(meadow, 0.78 + 0.25 * patches + 0.18 * blades + 0.12 * depth + 0.1 * grain),
                cover);
      }
      picture.setPixelColor(x, y, colour);
    }
  }
}

// The glow is a radius-24 disc whose alpha falls from 200 to 0, so the sky shows through towards
// its rim. The solid sun is drawn on top of it.
void paintSunAndClouds(QPainter& painter) {
  const QPointF sun(152, 17);
  QRadialGradient glow(sun, 24);
  glow.setColorAt(0.0, QColor(255, 244, 200, 200));
  glow.setColorAt(0.35, QColor(255, 236, 180, 90));
  glow.setColorAt(1.0, QColor(255, 236, 180, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(glow);
  painter.drawEllipse(sun, 24, 24);
  painter.setBrush(QColor(255, 250, 226));
  painter.drawEllipse(sun, 6.5, 6.5);

  struct Puff {
    double x, y, radius;
  };
  constexpr std::array kPuffs{Puff{30, 18, 6},   Puff{38, 15, 8},  Puff{47, 18, 6.5},
                              Puff{42, 21, 6},   Puff{34, 22, 5},  Puff{92, 30, 4},
                              Puff{98, 28, 5.5}, Puff{105, 30, 4}, Puff{99, 32, 4}};
  for (const Puff& puff : kPuffs) {
    // The gradient's centre lies up and left of the disc, so each puff is densest there. Beyond
    // the gradient's radius it is fully transparent, which happens at the puff's lower right.
    QRadialGradient cloud(QPointF(puff.x - 1, puff.y - 1.5), puff.radius);
    cloud.setColorAt(0.0, QColor(255, 255, 255, 235));
    cloud.setColorAt(0.7, QColor(246, 248, 252, 200));
    cloud.setColorAt(1.0, QColor(236, 242, 250, 0));
    painter.setBrush(cloud);
    painter.drawEllipse(QPointF(puff.x, puff.y), puff.radius, puff.radius);
  }
}

/// A fir of three tiers standing on the ground at (x, ground).
void paintFir(QPainter& painter, double x, double ground, double height) {
  const QColor dark(28, 70, 40);
  const QColor lit(44, 96, 52);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(80, 56, 36));
  painter.drawRect(QRectF(x - 0.75, ground - height * 0.2, 1.5, height * 0.2 + 1));
  for (int tier = 0; tier < 3; ++tier) {
    // Each tier's base rises 27 percent of the height while the tier is 45 percent tall, so the
    // tiers overlap. For height 12, tier 0 spans from 1.8 to 7.2 rows above the ground, with a
    // half-width of 3.84.
    const double base = ground - height * (0.15 + 0.27 * tier);
    const double top = base - height * 0.45;
    const double half = height * (0.32 - 0.07 * tier);
    QPainterPath shadow;
    shadow.moveTo(x, top);
    shadow.lineTo(x + half, base);
    shadow.lineTo(x - half, base);
    shadow.closeSubpath();
    painter.setBrush(dark);
    painter.drawPath(shadow);
    // The sun is to the right: that side of each tier is lit.
    QPainterPath light;
    light.moveTo(x, top);
    light.lineTo(x + half, base);
    light.lineTo(x + half * 0.2, base);
    light.closeSubpath();
    painter.setBrush(lit);
    painter.drawPath(light);
  }
}

void paintHouse(QPainter& painter, double left, double ground) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(228, 216, 192));
  painter.drawRect(QRectF(left, ground - 10, 18, 11));
  painter.setBrush(QColor(196, 204, 210));
  painter.drawRect(QRectF(left + 18, ground - 10, 8, 11));
  painter.setBrush(QColor(120, 60, 48));
  // The chimney is painted before the roof, which covers its lower two rows and leaves three rows
  // showing above the roof top.
  painter.drawRect(QRectF(left + 21, ground - 21, 3, 5));
  QPainterPath roof;
  roof.moveTo(left - 2, ground - 10);
  roof.lineTo(left + 7, ground - 18);
  roof.lineTo(left + 28, ground - 18);
  roof.lineTo(left + 28, ground - 10);
  roof.closeSubpath();
  painter.setBrush(QColor(168, 48, 36));
  painter.drawPath(roof);
  painter.setBrush(QColor(60, 40, 30));
  painter.drawRect(QRectF(left + 4, ground - 6, 3, 7));
  painter.setBrush(QColor(70, 90, 120));
  painter.drawRect(QRectF(left + 11, ground - 7, 4, 3));
  painter.drawRect(QRectF(left + 20, ground - 7, 3, 3));
}

/// A broad-leaved tree: a trunk, then a crown of overlapping discs lit from the upper right
/// and broken up by leaf noise, pixel by pixel.
void paintLeafTree(QImage& picture, double x, double ground, double size) {
  {
    // The painter lives in its own block so it has finished before the pixels below are written
    // with setPixelColor.
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(92, 64, 40));
    painter.drawRect(QRectF(x - size * 0.08, ground - size * 0.8, size * 0.16, size * 0.8 + 1));
  }
  struct Disc {
    double dx, dy, radius;
  };
  // Disc offsets and radii are in units of `size`, measured from the trunk's foot. With size 16,
  // the main disc is centred 19.2 rows above the ground with a radius of 8.
  constexpr std::array kCrown{Disc{0, -1.2, 0.5}, Disc{-0.38, -0.95, 0.38}, Disc{0.4, -0.98, 0.38},
                              Disc{0.1, -1.55, 0.36}, Disc{-0.25, -1.45, 0.3}};
  const QColor leaves(52, 110, 36);
  for (int px = static_cast<int>(x - size); px <= static_cast<int>(x + size); ++px) {
    for (int py = static_cast<int>(ground - size * 2.0); py <= static_cast<int>(ground); ++py) {
      if (px < 0 || px >= kPictureWidth || py < 0 || py >= kPictureHeight) {
        continue;
      }
      double inside = 0.0;
      for (const Disc& disc : kCrown) {
        const double cx = x + disc.dx * size;
        const double cy = ground + disc.dy * size;
        // Distance is measured in disc radii, so `inside` is positive within any disc and close to
        // 1 at a centre.
        const double distance = std::hypot(px + 0.5 - cx, py + 0.5 - cy) / (disc.radius * size);
        inside = std::max(inside, 1.0 - distance);
      }
      const double leaf = valueNoise(px, py, 1.8, kLeafSeed);
      // A ragged rim: leaf noise decides which edge pixels belong to the crown.
      if (inside <= 0.0 || inside + 0.18 * leaf < 0.14) {
        continue;
      }
      const double lx = (px - x) / size;
      // ly is measured from 1.3 sizes above the ground, about the crown's middle. lx - ly
      // therefore brightens the upper right and darkens the lower left.
      const double ly = (py - (ground - size * 1.3)) / size;
      // Darker underneath and towards the rim, so the crown stands out from the hills.
      const double light = 0.72 + 0.3 * (lx - ly) + 0.35 * inside + 0.35 * (leaf - 0.5);
      picture.setPixelColor(px, py, shade(leaves, light));
    }
  }
}

void paintFlowers(QImage& picture) {
  const std::array petals{QColor(250, 236, 90), QColor(250, 250, 244), QColor(222, 120, 168)};
  for (int x = 0; x < kPictureWidth; ++x) {
    for (int y = static_cast<int>(meadowTop(x)) + 3; y < kPictureHeight; ++y) {
      const double chance = pixelNoise(x, y, kFlowerSeed);
      if (chance < 0.012) {
        // chance * 250 is below 3, so the same hash also picks the colour: chance 0.006 gives
        // index 1, the near-white petal.
        picture.setPixelColor(x, y, petals[static_cast<int>(chance * 250) % petals.size()]);
      }
    }
  }
}

}  // namespace

QImage naturalScenePicture() {
  QImage picture = blankPicture(QColor(0, 0, 0));
  paintLand(picture);
  {
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSunAndClouds(painter);
    constexpr std::array kFirs{std::array{8.0, 12.0},   std::array{15.0, 15.0},
                               std::array{21.0, 11.0},  std::array{62.0, 13.0},
                               std::array{68.0, 16.0},  std::array{138.0, 12.0},
                               std::array{145.0, 14.0}, std::array{186.0, 13.0}};
    for (const auto& [x, height] : kFirs) {
      // Each fir's ground is two rows below the hill edge at its own column, so its foot sits
      // inside the hill.
      paintFir(painter, x, hillTop(static_cast<int>(x)) + 2.0, height);
    }
    paintHouse(painter, 104, meadowTop(115) + 2.0);
  }
  paintFlowers(picture);
  paintLeafTree(picture, 36, meadowTop(36) + 14.0, 16);
  paintLeafTree(picture, 172, meadowTop(172) + 10.0, 13);
  return picture;
}

QImage objectOnSkyPicture() {
  QImage picture = blankPicture(QColor(0, 0, 0));
  const QColor zenith(28, 74, 168);
  const QColor horizon(156, 202, 240);
  for (int y = 0; y < kPictureHeight; ++y) {
    const QColor colour = skyAt(y, zenith, horizon, kPictureHeight - 1.0);
    for (int x = 0; x < kPictureWidth; ++x) {
      picture.setPixelColor(x, y, colour);
    }
  }
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);

  struct Puff {
    double x, y, rx, ry;
  };
  constexpr std::array kPuffs{Puff{150, 76, 16, 7}, Puff{162, 72, 11, 7}, Puff{140, 79, 10, 5},
                              Puff{26, 22, 10, 4}, Puff{34, 20, 8, 4}};
  for (const Puff& puff : kPuffs) {
    QRadialGradient cloud(QPointF(puff.x, puff.y), puff.rx);
    cloud.setColorAt(0.0, QColor(255, 255, 255, 220));
    cloud.setColorAt(0.6, QColor(248, 250, 255, 150));
    cloud.setColorAt(1.0, QColor(240, 246, 255, 0));
    painter.setBrush(cloud);
    painter.drawEllipse(QPointF(puff.x, puff.y), puff.rx, puff.ry);
  }

  // The ball, lit from the upper left.
  const QPointF ball(64, 54);
  // The focal point lies 3.5 up and left of the centre, which puts the pale highlight there and
  // deepens the colour to dark red at the rim.
  QRadialGradient ballShade(ball, 9, QPointF(ball.x() - 3.5, ball.y() - 3.5));
  ballShade.setColorAt(0.0, QColor(255, 246, 210));
  ballShade.setColorAt(0.25, QColor(252, 170, 40));
  ballShade.setColorAt(0.8, QColor(212, 70, 16));
  ballShade.setColorAt(1.0, QColor(150, 40, 10));
  painter.setBrush(ballShade);
  painter.drawEllipse(ball, 9, 9);

  // The aeroplane, flying to the right as the picture moves.
  const QPointF nose(152, 30);
  const QColor body(44, 48, 60);
  painter.setBrush(body);
  QPainterPath fuselage;
  fuselage.moveTo(nose);
  // The upper outline runs 22 pixels back and climbs to a fin 7 above the nose. The lower outline
  // then curves forward to close at the nose.
  fuselage.cubicTo(nose + QPointF(-2, -2.2), nose + QPointF(-8, -2.2), nose + QPointF(-22, -1.2));
  fuselage.lineTo(nose + QPointF(-26, -7));
  fuselage.lineTo(nose + QPointF(-29, -7));
  fuselage.lineTo(nose + QPointF(-27, 0.8));
  fuselage.cubicTo(nose + QPointF(-18, 2.2), nose + QPointF(-4, 2.2), nose);
  painter.drawPath(fuselage);
  QPainterPath wing;
  wing.moveTo(nose + QPointF(-9, 0));
  wing.lineTo(nose + QPointF(-17, 8));
  wing.lineTo(nose + QPointF(-20, 8));
  wing.lineTo(nose + QPointF(-16, 0));
  wing.closeSubpath();
  painter.drawPath(wing);
  QPainterPath tail;
  tail.moveTo(nose + QPointF(-24, 0));
  tail.lineTo(nose + QPointF(-28, 3.5));
  tail.lineTo(nose + QPointF(-30, 3.5));
  tail.lineTo(nose + QPointF(-28, 0));
  tail.closeSubpath();
  painter.drawPath(tail);
  painter.setBrush(QColor(250, 250, 250));
  for (int window = 0; window < 5; ++window) {
    painter.drawEllipse(nose + QPointF(-6.5 - 2.8 * window, -0.6), 0.7, 0.7);
  }
  return picture;
}

}  // namespace tftsim
